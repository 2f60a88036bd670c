/*
 * Keeps a picture importable's decoded pictures and their GL textures, and moves them through the
 * document's chunk format. Loading reads the name chunk and either a single picture record or a
 * counted list into pictures_, while saving always writes the counted form. Textures are made on
 * demand, by initialise with reason 1 or by bind_texture on the first bind of the selected
 * picture, and initialise with reason 2 can delete them. Size and pixel queries describe only the
 * first picture, while binding and the info text follow the selected one, current_. Restore copies
 * share texture names with their original, so release_pictures must be told which ones to spare.
 */
#include "plugins/image/png_image.h"
#include "core/class_ids.h"

#include "core/device_context.h"
#include "core/device_interface.h"
#include "core/result.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "plugins/image/lzo_block.h"
#include "timeline/demo_interface.h"
#include "timeline/device_lookup.h"

#include "render/fixed_function.h"

#include <algorithm>
#include <cstdio>

namespace lumivera {

namespace {

// The file name, then the pictures: one record (older documents) or a counted list.
constexpr uint32_t kNameChunk = 0x1000;
constexpr uint32_t kSinglePictureChunk = 0x2000;
constexpr uint32_t kPicturesChunk = 0x3000;

// Every record is at least its header: width, height, depth and compressed size.
constexpr uint64_t kMinRecordBytes = 4 + 4 + 1 + 4;

// Names the depth for the info text; 16 bits counts as RGB, and any depth not listed shows as RAW.
const char* kind_of(int32_t bits)
{
    switch (bits) {
    case 8: return "ALPHA";
    case 16:
    case 24: return "RGB";
    case 32: return "RGBA";
    default: return "RAW";
    }
}

}  // namespace

// The descriptor is a function-local static, so it is built once, on the first call, and the same
// object is answered afterwards.
const ClassDescriptorC& PngImageC::descriptor()
{
    static const SimpleClassDescriptor<PngImageC> instance({
        .kind = ClassDescriptorC::kImporter,
        .class_id = kClassId,
        .super_class_id = super_class::kPictureImportable,
        .name = kClassName,
        .description = "Importer for Portable Network Graphics (PNG) images",
        .extension = "PNG",
        .required_device = class_ids::kGlDeviceDriver,
        .help_file = "res://PNGhelp.html",
    });
    return instance;
}

PngImageC::~PngImageC()
{
    // A restore copy shares its original's textures and leaves them alone.
    if (!get_owner()) release_pictures();
}

// The nothrow new makes an allocation failure answer null instead of throwing.
ObjectC* PngImageC::create()
{
    return new (std::nothrow) PngImageC();
}

void PngImageC::copy(EditableObjectC* other)
{
    // Pictures are not duplicated: a picture file is imported once.
    (void)other;
}

// Releasing with the source's list as keep deletes only the textures this object holds alone; the
// records are then copied over, so afterwards both objects name the same textures. A null, foreign
// or self source changes nothing.
void PngImageC::restore(EditableObjectC* other)
{
    auto* source = dynamic_cast<PngImageC*>(other);
    if (!source || source == this) return;
    release_pictures(&source->pictures_);
    pictures_ = source->pictures_;
}

void PngImageC::release_pictures(const std::vector<PictureRecord>* keep)
{
    for (PictureRecord& picture : pictures_) {
        // Each picture is checked against every kept record, so the cost grows with the product of
        // the two counts.
        const bool shared = keep && std::any_of(keep->begin(), keep->end(), [&](const PictureRecord& kept) {
                                return kept.texture == picture.texture;
                            });
        if (!shared) delete_picture_texture(picture);
        // The name is zeroed and the buffer dropped even for a shared texture, so this object
        // never refers to it again.
        picture.texture = 0;
        picture.pixels.reset();
    }
    pictures_.clear();
}

// The counted 0x3000 chunk is written even for one picture; 0x2000 is only ever read. Writer calls
// are not checked one by one: get_error at the end reports any failure among them.
int PngImageC::save(ChunkWriterC& writer)
{
    writer.begin_chunk(kNameChunk, 1);
    writer.write_string_cut(file_name_, kMaxNameLength);
    writer.end_chunk();
    writer.begin_chunk(kPicturesChunk, 1);
    writer.write_value(int32_t(pictures_.size()));
    for (const PictureRecord& picture : pictures_) write_picture_record(writer, picture);
    writer.end_chunk();
    return writer.get_error();
}

// A chunk whose version is not 1, or whose id is not known, is skipped and reading goes on. The
// name is read with a limit of 256.
int PngImageC::load(ChunkReaderC& reader)
{
    return for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        if (version != 1) return kOk;
        switch (id) {
        case kNameChunk: return reader.read_string(file_name_, 256);
        case kSinglePictureChunk: return load_pictures(reader, false);
        case kPicturesChunk: return load_pictures(reader, true);
        default: return kOk;
        }
    });
}

int PngImageC::load_pictures(ChunkReaderC& reader, bool counted)
{
    // Existing pictures are released first, so when a document holds both picture chunks the later
    // one wins.
    release_pictures();
    int32_t count = 1;
    if (counted) {
        if (int r = reader.read_value(count); r != kOk) return r;
        // A count of zero or below leaves no pictures and is not an error.
        if (count <= 0) return kOk;
        // Each record needs at least kMinRecordBytes, 13, so a count of 1000 needs 13000 bytes
        // left in the chunk; checking this first keeps a damaged count from reserving a huge
        // vector below.
        if (!reader.check_count(uint64_t(count), kMinRecordBytes,
                                "- PNG Image: " + std::to_string(count) + " pictures cannot fit in their chunk."))
            return reader.get_error();
    }
    pictures_.reserve(size_t(count));
    bool bad_block = false;
    // One buffer for every block: only the pixels stay.
    ByteBuffer scratch;
    for (int32_t i = 0; i < count; ++i) {
        PictureRecord record;
        // A bad compressed block still keeps its record and reading goes on, with the whole load
        // then answering kReadError. A failed read stops at once, keeping the pictures read so
        // far, and answers the reader's error, or kReadError when the reader has none.
        switch (read_picture_record(reader, record, scratch)) {
        case PictureReadResult::kOk: break;
        case PictureReadResult::kBadBlock: bad_block = true; break;
        case PictureReadResult::kFailed: return reader.get_error() != kOk ? reader.get_error() : int(kReadError);
        }
        pictures_.push_back(std::move(record));
    }
    return bad_block ? int(kReadError) : int(kOk);
}

bool PngImageC::import_file(const char* source)
{
    // Pictures arrive decoded in the document; there is nothing to read.
    (void)source;
    // Always succeeds.
    return true;
}

bool PngImageC::has_gl_device() const
{
    // True when the stored demo interface has a graphics component.
    return graphics_component(get_demo_interface()) != nullptr;
}

void PngImageC::initialise(int reason, DemoInterfaceC* demo)
{
    // The base call comes first so that get_demo_interface answers the interface just passed in.
    ImportableC::initialise(reason, demo);
    DemoInterfaceC* stored = get_demo_interface();
    if (!stored) return;
    DeviceInterfaceC* driver = graphics_component(stored);
    if (reason == 2) {
        // The device lost its context: the texture names are gone with it.
        if (driver && driver->get_state() == 2)
            for (PictureRecord& picture : pictures_) delete_picture_texture(picture);
    } else if (reason == 1) {
        if (!driver) return;
        // Only pictures without a texture are uploaded, so a repeated reason 1 does not upload
        // twice; without a graphics component nothing happens.
        for (PictureRecord& picture : pictures_)
            if (picture.texture == 0) upload_picture(picture, get_demo_interface());
    }
}

const char* PngImageC::get_info_text() const
{
    // The text lives in the mutable member buffer, so the pointer stays valid until the next call
    // on this object, and snprintf cuts it to 256 bytes. An out-of-range current_ gives a fixed
    // marker text.
    if (current_ < 0 || size_t(current_) >= pictures_.size()) {
        std::snprintf(info_text_.data(), info_text_.size(), "ARG!");
    } else {
        const PictureRecord& picture = pictures_[size_t(current_)];
        // For example, a 640 by 480 picture of 24 bits reads "RGB 640 x 480 x 24bit".
        std::snprintf(info_text_.data(), info_text_.size(), "%s %d x %d x %dbit", kind_of(picture.bits_per_pixel),
                      picture.width, picture.height, picture.bits_per_pixel);
    }
    return info_text_.data();
}

float PngImageC::get_width() const
{
    // The sizes come from the first picture whichever picture is selected, and are 0 when there
    // are no pictures.
    return pictures_.empty() ? 0.0f : float(pictures_.front().width);
}

float PngImageC::get_height() const
{
    return pictures_.empty() ? 0.0f : float(pictures_.front().height);
}

int PngImageC::get_pixel_width() const
{
    return pictures_.empty() ? 0 : pictures_.front().width;
}

int PngImageC::get_pixel_height() const
{
    return pictures_.empty() ? 0 : pictures_.front().height;
}

int PngImageC::get_data_width() const
{
    return get_pixel_width();
}

int PngImageC::get_bits_per_pixel() const
{
    return pictures_.empty() ? 0 : pictures_.front().bits_per_pixel;
}

const uint8_t* PngImageC::get_pixels() const
{
    // Null when there is no picture or when the first one holds no pixel buffer.
    if (pictures_.empty() || !pictures_.front().pixels) return nullptr;
    return pictures_.front().pixels->data();
}

void PngImageC::bind_texture(DeviceDriverC* device, int32_t time, uint32_t flags)
{
    (void)device;
    (void)time;
    // With no valid selection nothing is bound and the flags are not applied.
    if (current_ < 0 || size_t(current_) >= pictures_.size()) return;
    PictureRecord& picture = pictures_[size_t(current_)];
    // An existing texture is bound directly; otherwise upload_picture makes one from the record.
    // The flags are applied after either path.
    if (picture.texture != 0)
        FixedFunction::current().bind_texture(picture.texture);
    else
        upload_picture(picture, get_demo_interface());
    apply_texture_flags(flags);
}

void PngImageC::set_current_picture(int index)
{
    if (pictures_.empty()) return;
    // The unsigned cast wraps negative indexes: with 3 pictures, 5 selects 2, and -1 becomes
    // 4294967295, which selects 0 rather than the last picture.
    current_ = int32_t(uint32_t(index) % uint32_t(pictures_.size()));
}

const PictureRecord* PngImageC::get_picture(int index) const
{
    // Out of range answers null. The pointer is into pictures_, so adding or loading pictures can
    // invalidate it.
    return index >= 0 && size_t(index) < pictures_.size() ? &pictures_[size_t(index)] : nullptr;
}

bool PngImageC::add_picture(int32_t width, int32_t height, int32_t bits_per_pixel, std::span<const uint8_t> pixels)
{
    PictureRecord record;
    // make_picture_record checks the sizes against the span; when it refuses, nothing is appended.
    if (!make_picture_record(width, height, bits_per_pixel, pixels, record)) return false;
    pictures_.push_back(std::move(record));
    return true;
}

std::vector<uint8_t> PngImageC::decode_picture(int index, std::string* problem) const
{
    const PictureRecord* picture = get_picture(index);
    if (!picture) return {};
    // Held pixels are copied as they are, and a record with neither pixels nor a block answers
    // pixel_bytes zero bytes. Only otherwise is the stored block decoded again.
    if (picture->pixels) return {picture->pixels->begin(), picture->pixels->end()};
    if (!picture->block) return std::vector<uint8_t>(size_t(picture->pixel_bytes()), 0);
    std::string why;
    const std::shared_ptr<ByteBuffer> pixels = decode_picture_block(*picture, why);
    if (!pixels) {
        // The decoder fills why, and problem is written only on failure.
        if (problem) *problem = why;
        return {};
    }
    return {pixels->begin(), pixels->end()};
}

}  // namespace lumivera
