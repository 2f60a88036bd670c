// The Debian package as a user's machine gets it: made from this build by the test
// `package_build` and unpacked beside it. Debian's own tools judge it (lintian,
// desktop-file-validate, appstreamcli, mandoc, update-mime-database, gio, apt-get), and the
// unpacked lumivera runs from where the package puts it.
#include "cli/command_line.h"
#include "platform/png_file.h"
#include "support/program.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace lumivera::test {
namespace {

namespace fs = std::filesystem;

// Set at compile time. kRoot holds the unpacked files, so a path under it is where the package
// installs that file.
const fs::path kPackageDir = LUMIVERA_PACKAGE_DIR;
const fs::path kRoot = kPackageDir / "root";

std::string package_file()
{
    // Takes the first .deb the listing yields, in no fixed order; returns empty when there is
    // none, and only the lintian test asserts against that.
    for (const auto& entry : fs::directory_iterator(kPackageDir))
        if (entry.path().extension() == ".deb") return entry.path().string();
    return {};
}

// A path for the shell, in single quotes.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    // Each single quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'; $,
    // spaces and the rest stay literal.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A shell command's exit code and its output (stdout and stderr together).
struct Shell {
    // Stays −1 when popen fails or the command ends by a signal.
    int code = -1;
    std::string output;
};

Shell shell(const std::string& command)
{
    Shell run;
    // stderr is merged into the output, so a test that expects empty output also demands silence
    // on stderr.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    // A command killed by a signal is not WIFEXITED and reports −1.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string read_text(const fs::path& path)
{
    const std::vector<uint8_t> bytes = read_bytes(path.string());
    return {bytes.begin(), bytes.end()};
}

std::string installed_lumivera()
{
    return (kRoot / "usr/bin/lumivera").string();
}

std::string manual_page()
{
    // Because stderr is merged, a failed decompress yields gzip's error text instead of the page.
    return shell("gzip -dc " + quoted((kRoot / "usr/share/man/man1/lumivera.1.gz").string())).output;
}

// A small demo whose frames say which moment was drawn: blue throughout, a red square from 1 s
// to 2 s (the first marker), a green one from 4 s to 4.5 s (the marker "thumbnail"); markers
// with names a shell would take apart.
const char* const kMarkedDescription = R"json({
  "composition": {
    "width": 200, "height": 100, "length": "6s", "background_colour": [0, 0, 1, 1],
    "markers": [{"key": "1s", "name": "first"}, {"key": "4s", "name": "thumbnail"},
                {"key": "5s", "name": "$(touch pwned)"}, {"key": "5.5s", "name": "two words"}],
    "layers": [
      {"name": "green", "segments": {"keys": [{"time": "4s"}, {"time": "4.5s"}]},
       "effects": [{"class_name": "Image", "groups": [
         {"name": "Transform", "parameters": [{"name": "Position", "value": [100, 50]},
                                              {"name": "Scale", "value": [2, 2]}]},
         {"name": "Attributes", "parameters": [{"name": "Color", "value": [0, 1, 0, 1]}]}]}]},
      {"name": "red", "segments": {"keys": [{"time": "1s"}, {"time": "2s"}]},
       "effects": [{"class_name": "Image", "groups": [
         {"name": "Transform", "parameters": [{"name": "Position", "value": [100, 50]},
                                              {"name": "Scale", "value": [2, 2]}]},
         {"name": "Attributes", "parameters": [{"name": "Color", "value": [1, 0, 0, 1]}]}]}]}
    ]
  }
})json";

// Builds the marked demo with the unpacked lumivera; answers its path.
std::string build_marked_document(const TempDir& dir)
{
    const std::string description = dir.file("marked.json");
    // The temporary stream is flushed and closed at the end of this statement, before build reads
    // the file.
    std::ofstream(description) << kMarkedDescription;
    const std::string document = dir.file("marked.dmo");
    const Shell built =
        shell(quoted(installed_lumivera()) + " build " + quoted(description) + " -o " + quoted(document));
    // EXPECT rather than ASSERT: the caller still gets the path, and the build output shows up in
    // the failure.
    EXPECT_EQ(built.code, 0) << built.output;
    return document;
}

TEST(Package, LintianSaysNoErrorsAndNoWarnings)
{
    const std::string deb = package_file();
    ASSERT_FALSE(deb.empty()) << "no .deb in " << kPackageDir;
    const Shell lintian = shell("lintian " + quoted(deb));
    std::istringstream lines(lintian.output);
    std::string line;
    std::string complaints;
    while (std::getline(lines, line))
        if (line.starts_with("E: ") || line.starts_with("W: ")) complaints += line + "\n";
    EXPECT_EQ(complaints, "") << lintian.output;
}

TEST(Package, ControlDependsOnTheLibrariesAndDescribesItOnce)
{
    const std::string deb = quoted(package_file());
    // A substring check, so "libavcodec" matches whatever soname suffix the dependency carries.
    const std::string depends = shell("dpkg-deb -f " + deb + " Depends").output;
    for (const char* library : {"libc6", "libsdl2-2.0-0", "libmpg123-0", "liblzo2-2", "libegl1", "libavcodec"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " missing from: " << depends;
    const std::string description = shell("dpkg-deb -f " + deb + " Description").output;
    const std::string summary = description.substr(0, description.find('\n'));
    EXPECT_FALSE(summary.empty());
    // The summary is the first line; searching for it again from its own length fails the test if
    // the long description repeats it.
    EXPECT_EQ(description.find(summary, summary.size()), std::string::npos) << description;
    // The long description must run more than 100 characters past the summary.
    EXPECT_GT(description.size(), summary.size() + 100) << "no long description: " << description;
}

TEST(Package, HoldsWhatAnInstalledPlayerAndTheDesktopNeed)
{
    const char* const paths[] = {
        "usr/bin/lumivera",
        "usr/lib/lumivera/modules/liblumivera_video.so",
        "usr/share/lumivera/pavo3_3d_.dmo",
        "usr/share/lumivera/t-101_obr09_democompo.mp3",
        "usr/share/man/man1/lumivera.1.gz",
        "usr/share/doc/lumivera/copyright",
        "usr/share/doc/lumivera/changelog.gz",
        "usr/share/applications/org.lumivera.player.desktop",
        "usr/share/metainfo/org.lumivera.player.metainfo.xml",
        "usr/share/mime/packages/lumivera.xml",
        "usr/share/thumbnailers/lumivera.thumbnailer",
        "usr/share/bash-completion/completions/lumivera",
        "usr/share/icons/hicolor/scalable/apps/org.lumivera.player.svg",
        "usr/share/icons/hicolor/48x48/apps/org.lumivera.player.png",
        "usr/share/icons/hicolor/256x256/apps/org.lumivera.player.png",
    };
    // is_regular_file is false both for a missing path and for a directory.
    for (const char* path : paths) EXPECT_TRUE(fs::is_regular_file(kRoot / path)) << path;
    // Each icon is as large as its folder says.
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / "usr/share/icons/hicolor")) {
        if (entry.path().extension() != ".png") continue;
        // For icons/hicolor/48x48/apps/x.png, the parent is apps and its parent is 48x48; the SVG
        // is skipped by the extension check.
        const std::string folder = entry.path().parent_path().parent_path().filename().string();
        PngPicture icon;
        std::string error;
        ASSERT_TRUE(read_png_file(entry.path().string(), icon, error)) << error;
        EXPECT_EQ(std::to_string(icon.width) + "x" + std::to_string(icon.height), folder) << entry.path();
    }
}

TEST(Package, DesktopEntryMetainfoAndManualPagePassTheirCheckers)
{
    const std::string share = (kRoot / "usr/share").string();
    struct Check {
        std::string command;
        bool quiet;  // says nothing when all is well
    };
    // appstreamcli is not marked quiet, so only its exit code is checked; bash -n parses the
    // completion without running it.
    const Check checks[] = {
        {"desktop-file-validate " + quoted(share + "/applications/org.lumivera.player.desktop"), true},
        {"appstreamcli validate --no-net " + quoted(share + "/metainfo/org.lumivera.player.metainfo.xml"), false},
        {"gzip -dc " + quoted(share + "/man/man1/lumivera.1.gz") + " | mandoc -T lint -W warning", true},
        {"bash -n " + quoted(share + "/bash-completion/completions/lumivera"), true},
    };
    for (const Check& check : checks) {
        const Shell run = shell(check.command);
        EXPECT_EQ(run.code, 0) << check.command << "\n" << run.output;
        if (check.quiet) {
            EXPECT_EQ(run.output, "") << check.command;
        }
    }
}

TEST(Package, ChangelogManualAndMetainfoNameThePackagesVersion)
{
    // Set at compile time; each file below must name this same string.
    const std::string version = LUMIVERA_PROJECT_VERSION;
    const std::string changelog =
        shell("gzip -dc " + quoted((kRoot / "usr/share/doc/lumivera/changelog.gz").string())).output;
    // A Debian changelog begins with name (version) on its first line.
    EXPECT_TRUE(changelog.starts_with("lumivera (" + version + ")")) << changelog;
    EXPECT_NE(manual_page().find("\"lumivera " + version + "\""), std::string::npos);
    const std::string metainfo = read_text(kRoot / "usr/share/metainfo/org.lumivera.player.metainfo.xml");
    EXPECT_NE(metainfo.find("<release version=\"" + version + "\""), std::string::npos);
    // A substring check, so a Debian revision after the version still matches.
    EXPECT_NE(shell("dpkg-deb -f " + quoted(package_file()) + " Version").output.find(version), std::string::npos);
}

// The option lists of the completion, by command: `_lumivera_options_NAME=(...)`.
std::string completion_options(const std::string& completion, const std::string& command)
{
    const std::string start = "_lumivera_options_" + command + "=(";
    const size_t from = completion.find(start);
    if (from == std::string::npos) return {};
    // Takes the text up to the first ')' after the assignment.
    const size_t to = completion.find(')', from);
    std::string listed = completion.substr(from + start.size(), to - from - start.size());
    std::replace(listed.begin(), listed.end(), '\n', ' ');
    // Newlines become spaces and spaces pad both ends, so " --fps " matches whole words only; a
    // missing array returns empty and every option of that command then fails.
    return " " + listed + " ";
}

TEST(Package, ManualPageAndCompletionNameEveryCommandAndOption)
{
    const std::string manual = manual_page();
    const std::string completion = read_text(kRoot / "usr/share/bash-completion/completions/lumivera");
    // Roff writes a hyphen in an option as \-, so --fps is searched for as \-\-fps between the
    // bold markers.
    const auto roff = [](const std::string& text) { return std::regex_replace(text, std::regex("-"), "\\-"); };
    const std::vector<CommandOptions> known = command_line_options();
    // Guards against an empty or short list that would let the loops below pass without checking
    // anything.
    ASSERT_GT(known.size(), 8u);
    for (const CommandOptions& command : known) {
        // An entry with an empty name has no command word to find, but its options are still
        // checked against the _lumivera_options_ array.
        if (!command.command.empty()) {
            EXPECT_NE(manual.find("\\fB" + command.command + "\\fR"), std::string::npos) << command.command;
            EXPECT_NE(completion.find(" " + command.command), std::string::npos) << command.command;
        }
        const std::string listed = completion_options(completion, command.command);
        for (const std::string& option : command.options) {
            EXPECT_NE(manual.find("\\fB" + roff(option) + "\\fR"), std::string::npos)
                << "lumivera " << command.command << " " << option << " is not in the manual page";
            EXPECT_NE(listed.find(" " + option + " "), std::string::npos)
                << "lumivera " << command.command << " " << option << " is not completed";
        }
    }
    // And every exit code.
    for (const char* code : {"\\fB0\\fR", "\\fB1\\fR", "\\fB2\\fR", "\\fB128 + N\\fR", "255"})
        EXPECT_NE(manual.find(code), std::string::npos) << code;
}

// The type gio names for `file`, with only the unpacked package's MIME data known.
std::string content_type(const TempDir& dir, const std::string& file)
{
    const std::string data = dir.file("xdg");
    // Both XDG data paths point into the temp dir, so only the MIME data built from the package
    // decides the answer.
    const Shell type = shell("XDG_DATA_DIRS=" + quoted(data) + " XDG_DATA_HOME=" + quoted(dir.file("home")) +
                             " gio info -a standard::content-type " + quoted(file));
    const size_t at = type.output.find("standard::content-type: ");
    // Without the expected line, gio's whole output is returned, so it shows in the failure
    // message.
    if (at == std::string::npos) return type.output;
    const size_t from = at + std::string("standard::content-type: ").size();
    return type.output.substr(from, type.output.find('\n', from) - from);
}

TEST(Package, TheDesktopKnowsADemoByItsNameAndByItsHeader)
{
    const TempDir dir;
    const fs::path packages = fs::path(dir.file("xdg")) / "mime" / "packages";
    fs::create_directories(packages);
    fs::copy_file(kRoot / "usr/share/mime/packages/lumivera.xml", packages / "lumivera.xml");
    // update-mime-database builds the cache that gio reads from the copied package definition.
    const Shell update = shell("update-mime-database " + quoted(dir.file("xdg/mime")));
    ASSERT_EQ(update.code, 0) << update.output;

    // The showcase gets no extension, so only its contents can identify it; renamed.dmo has the
    // extension but not the contents, and notes has a header-like start but no demo.
    fs::copy_file(kRoot / "usr/share/lumivera/pavo3_3d_.dmo", dir.file("showcase"));
    std::ofstream(dir.file("renamed.dmo")) << "not a demo, but named like one";
    std::ofstream(dir.file("notes")) << "TAVRO but not a demo";
    struct Case {
        const char* file;
        bool demo;
    };
    for (const Case& c : {Case{"showcase", true}, Case{"renamed.dmo", true}, Case{"notes", false}}) {
        const std::string type = content_type(dir, dir.file(c.file));
        if (c.demo) {
            EXPECT_EQ(type, "application/x-lumivera-demo") << c.file;
        } else {
            EXPECT_NE(type, "application/x-lumivera-demo") << c.file;
        }
    }
}

// The thumbnailer's Exec line with its %i %o %s filled in, run with the unpacked lumivera first
// on the PATH.
Shell run_thumbnailer(const std::string& input, const std::string& output, int size)
{
    const std::string entry = read_text(kRoot / "usr/share/thumbnailers/lumivera.thumbnailer");
    std::smatch exec;
    // The pattern needs a newline before Exec=, so a match on the entry's first line is not
    // possible; the group header comes there.
    if (!std::regex_search(entry, exec, std::regex("\nExec=([^\n]*)"))) return {-1, "no Exec line"};
    std::string command = exec[1];
    command = std::regex_replace(command, std::regex("%i"), quoted(input));
    command = std::regex_replace(command, std::regex("%o"), quoted(output));
    // Each placeholder gets the quoted path or the size, as a file manager would fill them in.
    command = std::regex_replace(command, std::regex("%s"), std::to_string(size));
    // Unsetting DISPLAY forces a headless render; the unpacked usr/bin goes first so the Exec
    // line's lumivera resolves there, and the shell expands "$PATH".
    return shell("env -u DISPLAY PATH=" + quoted((kRoot / "usr/bin").string()) + ":\"$PATH\" " + command);
}

TEST(Package, TheThumbnailerDrawsTheThumbnailMarkerHeadless)
{
    const TempDir dir;
    const std::string document = build_marked_document(dir);
    const std::string picture = dir.file("thumb.png");
    const Shell run = run_thumbnailer(document, picture, 128);
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(run.output, "");
    PngPicture png;
    std::string error;
    ASSERT_TRUE(read_png_file(picture, png, error)) << error;
    EXPECT_EQ(png.width, 128);
    // The 200×100 composition scaled to a 128 size keeps its 2:1 aspect ratio: 128×64.
    EXPECT_EQ(png.height, 64);
    const int bytes = png.bits_per_pixel / 8;
    ASSERT_GE(bytes, 3);
    const auto pixel = [&](int x, int y) {
        // Rows are packed, with bits_per_pixel/8 bytes per pixel; the first three bytes are
        // compared as RGB.
        const uint8_t* p = &png.pixels[(size_t(y) * png.width + x) * bytes];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // The centre (64,32) maps to the composition's (100,50), where the squares sit; green means
    // the frame at 4 s was drawn.
    EXPECT_EQ(pixel(64, 32), (std::vector<int>{0, 255, 0})) << "the frame at the marker \"thumbnail\"";
    EXPECT_EQ(pixel(2, 2), (std::vector<int>{0, 0, 255})) << "the background";

    // A file that is no document: one line, exit 1, no picture.
    std::ofstream(dir.file("broken.dmo")) << "TAVRO|LUMIVERA and nothing after";
    const Shell broken = run_thumbnailer(dir.file("broken.dmo"), dir.file("broken.png"), 128);
    EXPECT_EQ(broken.code, 1) << broken.output;
    // Exactly one newline: a single-line message.
    EXPECT_EQ(std::count(broken.output.begin(), broken.output.end(), '\n'), 1) << broken.output;
    EXPECT_TRUE(broken.output.starts_with("lumivera thumbnail: ")) << broken.output;
    EXPECT_FALSE(fs::exists(dir.file("broken.png")));
}

TEST(Package, TheInstalledPlayerFindsItsShowcaseAndItsVideoModule)
{
    const TempDir dir;
    const std::string lumivera = quoted(installed_lumivera());
    const std::string showcase = (kRoot / "usr/share/lumivera/pavo3_3d_.dmo").string();

    // The bare player (here without a display) goes for the showcase where the package put it.
    const Shell bare = shell("env -u DISPLAY " + lumivera);
    // Without a display the bare run exits 255, and its message names the installed showcase path,
    // so it looked there.
    EXPECT_EQ(bare.code, 255) << bare.output;
    EXPECT_NE(bare.output.find(showcase), std::string::npos) << bare.output;

    const Shell frames =
        shell(lumivera + " render " + quoted(showcase) + " --at 30s --size 80x48 -o " + quoted(dir.file("frames")));
    ASSERT_EQ(frames.code, 0) << frames.output;
    PngPicture frame;
    std::string error;
    ASSERT_TRUE(read_png_file(dir.file("frames/frame_000000.png"), frame, error)) << error;
    EXPECT_EQ(frame.width, 80);
    EXPECT_EQ(frame.height, 48);
    // adjacent_find with not_equal_to finds the first pair of differing bytes; reaching end means
    // every byte is equal.
    EXPECT_NE(std::adjacent_find(frame.pixels.begin(), frame.pixels.end(), std::not_equal_to<>()), frame.pixels.end())
        << "a frame of one colour";

    const Shell video = shell(lumivera + " render " + quoted(showcase) + " --to 0.2s --size 64x48 --video " +
                              quoted(dir.file("clip.mp4")));
    EXPECT_EQ(video.code, 0) << video.output;
    // The ternary gives 0 for a missing file instead of letting file_size throw; the clip must
    // exceed 1000 bytes.
    EXPECT_GT(fs::exists(dir.file("clip.mp4")) ? fs::file_size(dir.file("clip.mp4")) : 0u, 1000u);
}

TEST(Package, AptResolvesItsDependencies)
{
    // --simulate with --no-download only plans the install against the system's package lists;
    // "Inst lumivera" is the plan's line for this package.
    const Shell apt = shell("apt-get install --simulate --no-download " + quoted(package_file()));
    EXPECT_EQ(apt.code, 0) << apt.output;
    EXPECT_NE(apt.output.find("Inst lumivera"), std::string::npos) << apt.output;
}

// What the completion offers for the words of a line, the last one being completed.
std::vector<std::string> complete(const TempDir& dir, const std::vector<std::string>& words)
{
    std::string line = "COMP_WORDS=(";
    for (const std::string& word : words) line += quoted(word) + " ";
    // COMP_CWORD is the index of the last word, and _lumivera fills COMPREPLY, which printf writes
    // one entry per line.
    line += "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; _lumivera; printf '%s\\n' \"${COMPREPLY[@]}\"";
    // Changing into the temp dir lets file and document completion see the files made there.
    const std::string script = "cd " + quoted(dir.path().string()) + " && source " +
                               quoted((kRoot / "usr/share/bash-completion/completions/lumivera").string()) + " && " +
                               line;
    const Shell run = shell("bash -c " + quoted(script));
    std::vector<std::string> offered;
    std::istringstream lines(run.output);
    for (std::string word; std::getline(lines, word);)
        if (!word.empty()) offered.push_back(word);
    std::sort(offered.begin(), offered.end());
    return offered;
}

TEST(Package, TheCompletionOffersCommandsOptionsFilesAndMarkers)
{
    const TempDir dir;
    const std::string document = build_marked_document(dir);
    // desc.json and the sub directory join marked.json as file candidates for build, while inspect
    // with "m" expects only marked.dmo.
    std::ofstream(dir.file("desc.json")) << "{}";
    fs::create_directory(dir.file("sub"));
    const std::string lumivera = installed_lumivera();
    using Words = std::vector<std::string>;
    struct Case {
        Words line;
        Words offered;
    };
    const Case cases[] = {
        {{lumivera, "th"}, {"thumbnail"}},
        {{lumivera, "render", document, "--f"}, {"--fps", "--from"}},
        {{lumivera, "render", document, "--renderer", "es"}, {"es1", "es2"}},
        {{lumivera, "build", ""}, {"desc.json", "marked.json", "sub"}},
        {{lumivera, "inspect", "m"}, {"marked.dmo"}},
        // Marker names as they must be typed, whatever they hold; nothing in them runs.
        {{lumivera, "render", document, "--at", ""}, {"\\$\\(touch\\ pwned\\)", "first", "thumbnail", "two\\ words"}},
        {{lumivera, "play", document, "--start", "t"}, {"thumbnail", "two\\ words"}},
        {{lumivera, "render", "--size", "10x10", "marked.dmo", "--to", "f"}, {"first"}},
    };
    for (const Case& c : cases) {
        Words expected = c.offered;
        std::sort(expected.begin(), expected.end());
        std::string line;
        for (const std::string& word : c.line) line += word + " ";
        EXPECT_EQ(complete(dir, c.line), expected) << line;
    }
    // No file named pwned exists after all the cases, so no marker name was ever run by the shell.
    EXPECT_FALSE(fs::exists(dir.file("pwned")));
}

}  // namespace
}  // namespace lumivera::test
