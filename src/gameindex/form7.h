#pragma once

#include "shell/childform.h"

#include <QStringList>

class QLineEdit;
struct AppContext;

// The index editor: the game numbers and titles of "GIndex.dat", to change and file back.
class Form7 : public ChildForm {
    Q_OBJECT
public:
    static constexpr int rowCount = 60;

    explicit Form7(AppContext &context, QWidget *parent = nullptr);

    int indexLineCount() const { return m_indexLineCount; }
    QLineEdit *numberBox(int row) const { return m_numbers[row]; }
    QLineEdit *titleBox(int row) const { return m_titles[row]; }

private:
    // Fills the rows from the file; the load also disables the number boxes of the rows read.
    void readIndex(bool disableNumbers);
    void fileIndex();

    AppContext &m_context;
    QLineEdit *m_numbers[rowCount] = {};
    QLineEdit *m_titles[rowCount] = {};
    int m_indexLineCount = 0;
    QStringList m_unshownLines; // lines past the sixtieth, filed back unchanged
};
