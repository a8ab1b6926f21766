#pragma once
// Where the blockwise blending parks its temporary band files: in front of the
// results folder text when that folder can be written, else in a private folder
// of the system's temporary space that is removed with this object.

#include <string>

class RenderBandFolder {
public:
    explicit RenderBandFolder(const std::string& resultsDir);
    ~RenderBandFolder();
    RenderBandFolder(const RenderBandFolder&) = delete;
    RenderBandFolder& operator=(const RenderBandFolder&) = delete;

    // The text that goes in front of every band file name.
    const std::string& Prefix() const { return m_prefix; }

private:
    std::string m_prefix;
    std::string m_privateFolder;  // empty when the results folder is used
    int m_recorded = -1;          // for removal by a forced exit
};
