#pragma once

#include "chess/uci.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class ElidedLines;
class EngineProcess;
class QAction;
class QWidget;
struct AppContext;

// "Analyse Position": while its entry is checked, a chess engine searches the position on the
// board and the three best lines are shown under the moves list, each cut to the width with the
// whole lines in the tool tip and in what a screen reader hears.
class AnalysisPanel : public QObject {
    Q_OBJECT
public:
    AnalysisPanel(QWidget *form, AppContext &context, QAction *entry, std::function<void(const QString &)> say);
    ~AnalysisPanel() override;

    void setAnalysing(bool on);
    // The lines shown, whole, one a line.
    QString text() const;

signals:
    // The engine's evaluation (from White's side, "+0.35", "#-3") of each first move of its
    // lines, in the position of `fen`; both empty once the analysis stops.
    void evaluated(const QString &fen, const QHash<QString, QString> &bySan);

private:
    void tick();
    void showLines();

    AppContext &m_context;
    QAction *m_entry;
    std::function<void(const QString &)> m_say;
    ElidedLines *m_label = nullptr;
    std::unique_ptr<EngineProcess> m_analyser;
    QString m_analysedFen;
    std::map<int, chess::uci::Info> m_lines; // by multipv
    bool m_linesChanged = false;
    QTimer m_timer; // five times a second: the board looked at, the lines shown
};
