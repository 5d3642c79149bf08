#pragma once
// An ExtractionSink that unpacks into a folder of the host, for tools, tests and benchmarks
// that run the extractor without the emulated PC. DOS paths are used as they come ('\' becomes
// '/'); files are made without following a symbolic link in their place.

#include "dos_programs/archive/extract.hpp"

#include <string>
#include <vector>

namespace tools {

class HostFolderSink : public pc::archive::ExtractionSink {
  public:
    // Unpacks into `folder`, which must exist; every overwrite prompt gets `answer`.
    explicit HostFolderSink(std::filesystem::path folder, char answer = 'N');

    // The lines said so far, and the prompts asked, in order.
    const std::vector<std::string>& lines() const { return lines_; }
    const std::vector<std::string>& prompts() const { return prompts_; }

    void say(std::string_view line) override;
    bool exists(std::string_view dos_path) override;
    bool make_folder(std::string_view dos_path) override;
    char ask_overwrite(std::string_view prompt) override;
    std::unique_ptr<pc::archive::OutputFile> create(std::string_view dos_path,
                                                    pc::archive::DosTimestamp time) override;

    // The host path of a DOS path in the folder.
    std::filesystem::path host_path(std::string_view dos_path) const;

  private:
    std::filesystem::path folder_;
    char answer_;
    std::vector<std::string> lines_;
    std::vector<std::string> prompts_;
};

} // namespace tools
