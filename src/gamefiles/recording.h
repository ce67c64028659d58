#pragma once

#include <QString>

struct AppContext;

// Recording names the record file that accepted moves are appended to; there is no other state.
namespace Recording {

inline constexpr char markerFile[] = "RecordFile.dat";
inline constexpr char noChoiceText[] = "Select File for Recording";

// The record file of a game list position: RF000.dat for the first entry, RF059.dat for the
// sixtieth, RF100.dat past a hundred; a typed text (-1) gives RF001.dat.
QString recordFileNameFor(int position);

// "Start Recording New Game": asks, then names the file and empties it, as the question warns.
void startNewGame(AppContext &context, const QString &comboText, int position);
// "Continue Recording Last Game": asks, then shows the file moves keep going to.
void continueLastGame(AppContext &context, const QString &comboText);
// "Stop Recording": a message only; moves keep going to the same file.
void stop(AppContext &context, const QString &comboText);

} // namespace Recording
