#pragma once
// Where the GUI tests leave their images and screenshots: build/artifacts
// under the source tree, made when first asked for.

#include <QDir>
#include <QString>

namespace velkora::testing {

inline QString artifactsDir() {
  const QString dir = QStringLiteral(VELKORA_SOURCE_DIR "/build/artifacts");
  QDir().mkpath(dir);
  return dir;
}

}  // namespace velkora::testing
