#pragma once

#include "describe/asset_handler.h"

#include <filesystem>
#include <string>

namespace lumivera {

class Diagnostics;
class Document;

// Reads the JSON description at `path` and builds it into `document` (empty), as build_document
// does, with paths relative to the description's folder. Its "soundtrack", when there is one,
// must be an MP3 that decodes; `soundtrack` is then its path (else empty). False after one line
// on `diagnostics` naming the file and the problem when the description cannot be read, is not
// JSON, is refused, or its soundtrack is missing or broken.
bool build_description_file(const std::string& path, Document& document, AssetHandlers handlers,
                            const Diagnostics& diagnostics, std::filesystem::path& soundtrack);

// Why the document cannot be written to `output` when its soundtrack is copied beside it (the
// copy would land on the document, or the document on the soundtrack), or empty when it can.
std::string soundtrack_clash(const std::filesystem::path& soundtrack, const std::filesystem::path& output);

// Copies the soundtrack beside the document `output` under its name with ".mp3" (where play and
// render look first), written whole or not at all. Nothing to do when it is that file already.
// False with the reason in `problem`.
bool copy_soundtrack(const std::filesystem::path& soundtrack, const std::filesystem::path& output,
                     std::string& problem);

}  // namespace lumivera
