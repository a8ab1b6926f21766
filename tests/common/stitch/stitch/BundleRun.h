#pragma once
// Running CBundleAdjust::Create in the tests: a status dialog that records every
// report (and can cancel on one), parameters as the driver hands them over, and the
// standard error text of the run.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BundleAdjust.h"
#include "BundleScene.h"
#include "PanoramaStatus.h"

struct StatusReport {
    int stage, count, max;
    bool operator==(const StatusReport& o) const { return stage == o.stage && count == o.count && max == o.max; }
};

inline std::ostream& operator<<(std::ostream& s, const StatusReport& r)
{
    return s << "(" << r.stage << ", " << r.count << ", " << r.max << ")";
}

class RecordingDialog : public CStatusDlg {
public:
    void UpdateProgress(int stage, int count, int max) override
    {
        reports.push_back({stage, count, max});
        if (cancelWhen && cancelWhen(reports.back()))
            SetCanceled(true);
    }

    std::vector<StatusReport> Stage(int stage) const
    {
        std::vector<StatusReport> out;
        for (const StatusReport& r : reports)
            if (r.stage == stage)
                out.push_back(r);
        return out;
    }

    std::vector<StatusReport> reports;
    std::function<bool(const StatusReport&)> cancelWhen;
};

// The run's parameters: "writeToFile" and the adjuster's section with its results
// folder; bundleKeys are further keys of the section, without the prefix.
inline CParameter BundleParams(const std::string& resultsDir, bool writeToFile = false,
                               const std::vector<std::pair<std::string, std::string>>& bundleKeys = {})
{
    CParameter params;
    params.Set("writeToFile", writeToFile);
    params.Set("bundle_resultsDir", resultsDir);
    for (const auto& key : bundleKeys)
        params.Set("bundle_" + key.first, key.second);
    return params;
}

// Standard error of the run.
inline std::string RunCreate(CBundleAdjust& adjuster, const BundleScene& scene, const CParameter& params,
                             RecordingDialog& dialog)
{
    CPanoramaStatus status;
    status.Create(&dialog, nullptr);
    testing::internal::CaptureStderr();
    adjuster.Create(scene.Matches(), params, status);
    return testing::internal::GetCapturedStderr();
}

inline int CountOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

inline std::vector<int> IncludedImages(const CZMRArray<int>& included)
{
    std::vector<int> images;
    for (int i = 0; i < included.m_nData; ++i)
        if (included[i])
            images.push_back(i);
    return images;
}
