// What the trend window takes from the recording-file unit, reached here
// until that unit is on the main line.
#pragma once

#include <QString>
#include <QStringList>

QString TrenderCore_TempRecordingFile();
// The open dialog of the playback command; empty when cancelled.
QString TrenderCore_OpenTrendFile();
// The descriptions of the long-term periods, by index.
QStringList TrenderCore_LongTermDescriptions();
