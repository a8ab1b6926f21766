/*
 * PanelAnswers is a locked queue of answers taken in the order they were queued. RunModal takes
 * one answer and checks on the file system that the panel may offer it, as a folder or a regular
 * file. It then records the path in absolute, normalised form and shows one "openPanel" line with
 * the settings and the outcome.
 */
#include "OpenPanel.h"

#include <filesystem>

namespace cocoa {

void PanelAnswers::Queue(std::optional<std::string> path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back(std::move(path));
}

std::optional<std::string> PanelAnswers::Next()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_answers.empty())
        return std::nullopt;
    std::optional<std::string> answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

OpenPanel::Response OpenPanel::RunModal()
{
    // Cleared first, so Urls is empty after a Cancel.
    m_chosen.clear();
    const std::optional<std::string> answer = m_answers.Next();
    Json::Value fields;
    fields["chooseFiles"] = canChooseFiles;
    fields["chooseDirectories"] = canChooseDirectories;
    fields["multiple"] = allowsMultipleSelection;
    bool offered = false;
    if (answer) {
        std::error_code ec;
        // The error-code form throws nothing: a missing path gives a status that is neither folder
        // nor file, so it is refused.
        const auto status = std::filesystem::status(*answer, ec);
        offered = (canChooseDirectories && std::filesystem::is_directory(status)) ||
                  (canChooseFiles && std::filesystem::is_regular_file(status));
        if (!offered)
            fields["refused"] = *answer;
    }
    if (offered) {
        std::filesystem::path chosen = std::filesystem::absolute(*answer).lexically_normal();
        // "/a/b/" normalises with an empty filename, so it becomes "/a/b"; the root "/" has no
        // relative path and stays.
        if (!chosen.has_filename() && chosen.has_relative_path())
            chosen = chosen.parent_path();
        m_chosen.push_back(chosen.string());
        // Only one path is ever chosen; allowsMultipleSelection is only shown.
        fields["path"] = m_chosen.front();
    } else {
        fields["path"] = Json::Value::null;
    }
    m_ui.Show("openPanel", fields);
    return offered ? OK : Cancel;
}

}  // namespace cocoa
