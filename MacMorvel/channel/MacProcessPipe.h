#pragma once
// The macOS form of the backend channel: the backend script of the resource folder,
// run by the system's Python; replies end with "\nend\n".

#include "ChildProcessPipe.h"

#include <string>

class MacProcessPipe : public ChildProcessPipe {
public:
    static constexpr const char* kDefaultInterpreter = "/usr/bin/python";

    // `resource_folder`: the application's resources, holding scripts/main.py.
    explicit MacProcessPipe(std::string resource_folder, std::string interpreter = kDefaultInterpreter);
    ~MacProcessPipe() override;

    const std::string& resource_folder() const { return m_resource_folder; }

private:
    std::vector<std::string> backend_arguments() const override;
    const wchar_t* start_failure_text(ChildProcess::StartFailure failure) const override;
    int get_json_result_text(std::string& text) override;
    // Prints the backend's exit status (the signal's number when one ended it).
    void backend_exited(int wait_status) override;

    std::string m_resource_folder;
};
