#pragma once

#include <QString>

// The fixed texts of the help windows, built from their pieces with their line ends (CR LF).
namespace HelpTexts {

QString directions();
QString recordingAndPlayBack();

// True for a link the opener may be given: an http or https address. Anything else (a local
// file, a program) is never opened, whatever a setting says.
bool isOpenableLink(const QString &text);

} // namespace HelpTexts
