#pragma once

#include "widgets/childform.h"

#include "gameindex/gameindex.h"
#include "storage/programfolder.h"

class QLineEdit;
struct AppContext;

// The index editor: the game numbers and titles of "GIndex.dat", to change and file back.
class Form7 : public ChildForm {
    Q_OBJECT
public:
    static constexpr int rowCount = 60;
    // Characters of a line the editor shows; a longer line is shown cut and cannot be edited.
    static constexpr int shownLineChars = 1000;

    explicit Form7(AppContext &context, QWidget *parent = nullptr);

    int indexLineCount() const { return m_indexLineCount; }
    QLineEdit *numberBox(int row) const { return m_numbers[row]; }
    QLineEdit *titleBox(int row) const { return m_titles[row]; }

private:
    // Fills the rows from the file; the load also disables the number boxes of the rows read.
    void readIndex(bool disableNumbers);
    // Reads the lines' texts and places, and which file they came from, without showing them.
    void readFile();
    void fileIndex();

    AppContext &m_context;
    QLineEdit *m_numbers[rowCount] = {};
    QLineEdit *m_titles[rowCount] = {};
    int m_indexLineCount = 0;
    // The lines as read: a line too long for the editor and every line past the sixtieth are
    // filed back byte for byte from the file.
    GameIndex::Head m_read;
    // The file those lines came from; filing back onto another would mix two files' lines.
    ProgramFolder::Identity m_readFrom;
};
