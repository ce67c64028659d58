#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class ChildForm;
struct AppContext;

class FrmWelcome;
class Form1;
class Form7;
class FrmHelp;
class FrmHelp1;
class Form8;
class Form5;
class FrmAbout;
class LibraryForm;
class PuzzlesForm;

// The main frame: holds every other window as a child, carries the main menu, and puts the
// active child's own menu in its menu bar while that child has one.
class MDIForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIForm1(AppContext &context, QWidget *parent = nullptr);
    ~MDIForm1() override;

    QMdiArea *area() const;

    FrmWelcome *welcome() const;
    Form1 *boardWindow() const;
    Form7 *indexEditor() const;
    FrmHelp *generalInformation() const;
    FrmHelp1 *directions() const;
    Form8 *recordingHelp() const;
    Form5 *resources() const;
    FrmAbout *about() const;
    LibraryForm *library() const;
    PuzzlesForm *puzzles() const;

public slots:
    void openWelcome();
    void openBoard();
    void openIndexEditor();
    void openGeneralInformation();
    void openDirections();
    void openRecordingHelp();
    void openResources();
    void openAbout();
    void openLibrary();
    void openPuzzles();
    // Closes a child window; the only way a child goes, short of the end of the application.
    void closeChild(ChildForm *form);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    template <class Form> Form *openChild(QPointer<Form> &slot, const std::function<Form *()> &make);
    QAction *addFrameEntry(const char *objectName, const QString &text, void (MDIForm1::*slot)());
    void updateMenuBar();

    AppContext &m_context;
    QMdiArea *m_area = nullptr;
    QList<QAction *> m_frameMenu;
    QList<QAction *> m_shownMenu;

    QPointer<FrmWelcome> m_welcome;
    QPointer<Form1> m_board;
    QPointer<Form7> m_indexEditor;
    QPointer<FrmHelp> m_help;
    QPointer<FrmHelp1> m_directions;
    QPointer<Form8> m_recPlay;
    QPointer<Form5> m_resources;
    QPointer<FrmAbout> m_about;
    QPointer<LibraryForm> m_library;
    QPointer<PuzzlesForm> m_puzzles;
};
