/*
 * Picks the prefix for the blending band files: the results text itself when its folder can be
 * written, after clearing leftover temporaries there, or else a new private folder made by mkdtemp
 * under the system's temporary directory, recorded for removal on a forced exit and removed with
 * its contents by the destructor.
 */
#include "RenderBandFolder.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "EngineError.h"
#include "EngineLog.h"
#include "TemporaryFiles.h"
#include "TemporaryImageFile.h"

namespace {

// The folder a file named prefix + "..." lands in.
std::string FolderOf(const std::string& prefix)
{
    // For example "out/run/pano_" gives "out/run", "pano_" gives "." and "/pano_" gives "/".
    const std::size_t slash = prefix.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : prefix.substr(0, slash);
}

}  // namespace

RenderBandFolder::RenderBandFolder(const std::string& resultsDir)
{
    // Making files in a folder needs both write and search permission on it.
    if (access(FolderOf(resultsDir).c_str(), W_OK | X_OK) == 0) {
        m_prefix = resultsDir;
        // Runs that were killed leave their bands behind; they would pile up.
        RemoveLeftoverTemporaries(m_prefix);
        return;
    }
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    std::string pattern = (error ? std::filesystem::path("/tmp") : temporary) / "morvel-bands-XXXXXX";
    // mkdtemp fills in the X characters in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        throw CEngineError("CRender -- no folder to write the blending bands to: " + FolderOf(resultsDir) +
                           " cannot be written and no temporary folder can be made");
    m_privateFolder = name.data();
    m_recorded = RecordTemporary(m_privateFolder, true);
    m_prefix = m_privateFolder + "/";
    EngineLogf(" blending bands go to %s\n", m_privateFolder.c_str());
}

RenderBandFolder::~RenderBandFolder()
{
    if (m_privateFolder.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_privateFolder, ignored);
    ForgetTemporary(m_recorded);
}
