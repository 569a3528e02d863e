#pragma once
// Where the GUI tests leave their images and screenshots: artifacts/ in the
// build folder of the preset (build/asan/artifacts), made when first asked for.

#include <QDir>
#include <QString>

namespace velkora::testing {

inline QString artifactsDir() {
  const QString dir = QStringLiteral(VELKORA_BINARY_DIR "/artifacts");
  QDir().mkpath(dir);
  return dir;
}

}  // namespace velkora::testing
