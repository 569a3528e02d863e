#pragma once
// Command 902 "Express Source Data": the track analysis of the loaded
// activity with the express outlier limits, the analysed summary and the
// remarkable-fields table of every record in an effective sector. The table
// (reportRemarkableFields) also closes the analyse-and-predict command and
// the analysed-file commands, which pass it the fields they predicted.

#include <cstdint>
#include <memory>
#include <span>

#include "activity/track_analysis.h"
#include "base/settings_record.h"
#include "platform/dialog_model.h"
#include "ride/activity_model.h"

namespace velkora {

// Predicted-field flags of reportRemarkableFields.
inline constexpr uint32_t kPredictedCadence = 0x10;
inline constexpr uint32_t kPredictedPower = 0x20;

// Dialog 2052 "express source data". Opens with expressOption and the two
// unreal limits of `initial` (savedSettings or workingSettings, as
// initialValuesMode says) and the "save as default" box of `working`;
// "Express" checks the limits in order and stores the three values and the
// box into `working`. Edit 6131 is enabled only while the option is on and
// the loaded activity records altitude (`altitudeFlags` bit 0); edit 6132
// only while the option is on.
class ExpressSourceDataDialog : public platform::DialogModel {
 public:
  static constexpr int kSmoothing = 6111;
  static constexpr int kInclination = 6131;
  static constexpr int kInclinationSpin = 6141;
  static constexpr int kAcceleration = 6132;
  static constexpr int kAccelerationSpin = 6142;
  static constexpr int kSaveAsDefault = 3051;
  static constexpr int kExpress = 1;
  static constexpr int kCancel = 2;

  ExpressSourceDataDialog(const SettingsRecord& initial, SettingsRecord& working, uint8_t altitudeFlags);

 protected:
  void onCreate() override;
  void onRefresh() override;
  bool accept(int buttonId) override;

 private:
  const SettingsRecord& initial_;
  SettingsRecord& working_;
  uint8_t altitudeFlags_;
};

// Preparation of 902 on the main thread: runs dialog 2052 on the current
// platform over initialSettings() and workingSettings(); returns its result
// (1 Express, 2 Cancel).
int runExpressSourceDataDialog(int commandId);

// The options 902 hands to the track analysis: kAnalyseSmoothing from
// expressOption, kAnalysePositions when latitude and longitude are both
// recorded, and the distance and speed rebuilds (and the acceleration over
// distance) that the recorded fields call for.
AnalysisOptions expressAnalysisOptions(const SettingsRecord& settings, const FieldFlags& flags);

// The driver of 902 (worker thread): 0, or the failing code (reported).
uint32_t expressSourceData();

// The express-analysed points of a source already read into `source`:
// allocates recordCount points of the loaded model into `storage` (`points`
// views them), runs analyseTrack with the express limits, copies the loaded
// counts and summary into the analysed ones and summarises. Nothing is
// reported; on a non-zero code the file data is released.
uint32_t expressSourcePoints(FitFileBuffer& source, AnalysisOptions options, std::unique_ptr<TrackPoint[]>& storage,
                             std::span<TrackPoint>& points);

// Appends the remarkable-fields table of the effective points to the lower
// pane and its title to the status line, and moves the progress bar. Only
// bit kAnalyseSmoothing of statisticsFlag is read. Returns 0.
int reportRemarkableFields(std::span<const TrackPoint> points, uint32_t statisticsFlag, uint32_t predictedFields);

}  // namespace velkora
