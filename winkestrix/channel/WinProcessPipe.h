#pragma once
// The Windows form of the backend channel: the backend script and its Python from the
// resource folder beside the program; replies end with "\r\nend\r\n".

#include "ChildProcessPipe.h"

#include <string>

class WinProcessPipe : public ChildProcessPipe {
public:
    // The program folder F is the running program's; F/resource holds the backend.
    WinProcessPipe();
    explicit WinProcessPipe(std::string program_folder);
    ~WinProcessPipe() override;

    static std::string running_program_folder();
    static std::string default_interpreter(const std::string& program_folder);

    const std::string& program_folder() const { return m_program_folder; }

private:
    std::vector<std::string> backend_arguments() const override;
    const wchar_t* start_failure_text(ChildProcess::StartFailure failure) const override;
    int get_json_result_text(std::string& text) override;

    std::string m_program_folder;
};
