/*
 * Builds the upload target from the settings. The address and certificate file are used as given,
 * and each time-out falls back to the default already set in HttpSettings.
 */
#include "UploadSettings.h"

#include "ProgramSettings.h"

namespace winkestrix {

UploadTarget UploadTargetFromSettings()
{
    UploadTarget target;
    target.address = SettingValue(kUploadAddressSetting);
    target.http.caFile = SettingValue(kCertificatesSetting);
    target.http.connectTimeoutSeconds = SettingSeconds(kUploadConnectTimeoutSetting, target.http.connectTimeoutSeconds);
    target.http.stallSeconds = SettingSeconds(kUploadStallTimeoutSetting, target.http.stallSeconds);
    return target;
}

}  // namespace winkestrix
