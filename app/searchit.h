// The dialog "Parameter Search": the text to look for in the parameters,
// typed or picked from the suggested words (SearchWords, model/modelinfo.h). The main window reads the answer from
// SearchAccepted and LastSearchText (model/appstate.h) after the modal call.
#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

// Set when the user asked for a search (Search button or Enter).
inline bool SearchAccepted = false;

class TSearchIt : public QDialog
{
    Q_OBJECT

public:
    explicit TSearchIt(QWidget *parent = nullptr);

    void FormShow();
    // Search button, and Enter in the box (the Search button is the default).
    void SearchButtonClick();
    void F3OKClick();

    QComboBox *SearchBox = nullptr;
    QPushButton *SearchButton = nullptr;
    QPushButton *F3OK = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
