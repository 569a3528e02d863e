/*
 * Sets up five extension options through registrar objects at namespace scope, each with its key,
 * default text, description and validator, during static initialisation. The two accessors read
 * their option back by the same key.
 */
#include "activity/activity_options.h"

#include <string>

#include "base/extension_settings.h"

namespace velkora {
namespace {

const ExtensionOptionRegistrar kRobustGradient({std::string(kRobustGradientKey), "0",
                                                "1: gradient as the least-squares slope of altitude over +-50 m",
                                                extensionBoolValidator()});
// The limits are symmetric, so a lag from -30 to 30 seconds is accepted, and the default is no
// lag.
const ExtensionOptionRegistrar kAltitudeLag({std::string(kAltitudeLagKey), "0",
                                             "seconds the altitude lags the position (robust gradient)",
                                             extensionNumberValidator(-kMaxAltitudeLag, kMaxAltitudeLag)});
const ExtensionOptionRegistrar kCalibrationBias({std::string(kCalibrationBiasKey), "0",
                                                 "cross-check bias of the last calibration, % of power",
                                                 extensionNumberValidator(-100, 100)});
const ExtensionOptionRegistrar kCalibrationSpread({std::string(kCalibrationSpreadKey), "0",
                                                   "1 SD spread of a calibrated prediction, % of power",
                                                   extensionNumberValidator(0, 100)});
const ExtensionOptionRegistrar kCalibrationProfile({std::string(kCalibrationProfileKey), "",
                                                    "inputs of the calibrated profile (empty: none)",
                                                    extensionTextValidator(512)});

}  // namespace

// The empty body is enough: a call from another source file makes the linker take this object file
// out of a static library, and the registrars come with it.
void keepActivityOptions() {}

bool robustGradientEnabled() { return extensionBool(kRobustGradientKey); }

double altitudeLagSeconds() { return extensionDouble(kAltitudeLagKey); }

}  // namespace velkora
