#include "UploadSettings.h"

#include "ProgramSettings.h"

#include <cstdlib>

namespace winkestrix {
namespace {

long Seconds(const char* setting, long fallback)
{
    const std::string text = SettingValue(setting);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0' && value > 0 ? value : fallback;
}

}  // namespace

UploadTarget UploadTargetFromSettings()
{
    UploadTarget target;
    target.address = SettingValue(kUploadAddressSetting);
    target.http.caFile = SettingValue(kCertificatesSetting);
    target.http.connectTimeoutSeconds = Seconds(kUploadConnectTimeoutSetting, target.http.connectTimeoutSeconds);
    target.http.stallSeconds = Seconds(kUploadStallTimeoutSetting, target.http.stallSeconds);
    return target;
}

}  // namespace winkestrix
