#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lumivera {

// What every document of a capture is rendered with.
struct CaptureSettings {
    std::filesystem::path out;  // absolute: the tasks may run on other machines, from other folders
    int parts = 1;
    std::string size;  // WxH, or empty for each document's own picture size
    std::string fps;   // as given, or empty for render's default
};

// One document's files: its outputs, and the work folder with its parts and logs.
struct DocumentPlan {
    std::filesystem::path document;  // absolute
    std::string name;                // the outputs' name: the document's without .dmo
    std::filesystem::path out;
    int parts = 1;

    std::filesystem::path video() const { return out / (name + ".mp4"); }
    std::filesystem::path thumbnail() const { return out / (name + ".png"); }
    std::filesystem::path record() const { return out / (name + ".json"); }
    std::filesystem::path work() const { return out / ".capture" / name; }
    std::filesystem::path part(int k) const;
    std::filesystem::path part_log(int k) const;
    std::filesystem::path finish_log() const { return work() / "finish.log"; }
};

// A program to run for a capture, and the file its messages go to.
struct CaptureTask {
    std::vector<std::string> argv;
    std::filesystem::path log;
};

// The documents' plans; false with one line in `error` for two documents of the same name.
bool plan_capture(const std::vector<std::string>& documents, const CaptureSettings& settings,
                  std::vector<DocumentPlan>& plans, std::string& error);

// Whether the document's three files are there from an earlier capture of it with these
// settings, so that a capture run again leaves it as it is.
bool capture_is_complete(const DocumentPlan& plan, const CaptureSettings& settings);

// Renders part k (1..parts) of the document.
CaptureTask part_task(const DocumentPlan& plan, const CaptureSettings& settings, int k);
// Joins the parts and writes the thumbnail and the record.
CaptureTask finish_task(const DocumentPlan& plan, const CaptureSettings& settings);

}  // namespace lumivera
