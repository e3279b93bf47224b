/*
 * Asks for a search text in a small fixed-size dialog and leaves the answer in two shared
 * variables, SearchAccepted and LastSearchText. Each showing resets the flag and brings back the
 * last text; the Search button then stores the new text and sets the flag, while Close leaves the
 * text alone.
 */
#include "app/searchit.h"

#include "model/appstate.h"
#include "model/modelinfo.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSearchIt::TSearchIt(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SearchIt"));
    setWindowTitle(QStringLiteral("Parameter Search"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    auto *label = new QLabel(QStringLiteral("Search for:"), this);
    SearchBox = new QComboBox(this);
    SearchBox->setObjectName(QStringLiteral("SearchBox"));
    SearchBox->setEditable(true);
    // Keeps Enter from adding the typed text to the suggested words.
    SearchBox->setInsertPolicy(QComboBox::NoInsert);
    SearchBox->setToolTip(QStringLiteral("Enter text then press enter or search button"));
    label->setBuddy(SearchBox);
    SearchButton = new QPushButton(QStringLiteral("&Search"), this);
    SearchButton->setObjectName(QStringLiteral("SearchButton"));
    SearchButton->setDefault(true); // Enter in the box presses it
    F3OK = new QPushButton(QStringLiteral("&Close"), this);
    F3OK->setObjectName(QStringLiteral("F3OK"));
    F3OK->setToolTip(QStringLiteral("Close window"));
    // An auto-default button takes over as default while it has the focus; this leaves that role
    // to Search.
    F3OK->setAutoDefault(false);
    connect(SearchButton, &QPushButton::clicked, this, &TSearchIt::SearchButtonClick);
    connect(F3OK, &QPushButton::clicked, this, &TSearchIt::F3OKClick);

    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(SearchBox, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SearchButton);
    buttons->addWidget(F3OK);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addStretch();
    layout->addLayout(buttons);
    setFixedSize(380, 109);

    // FormCreate
    for (const QString &word : SearchWords)
        SearchBox->addItem(word);
    SearchAccepted = false;
}

void TSearchIt::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TSearchIt::FormShow()
{
    SearchAccepted = false;
    // Clearing the selection also clears the edit text, so the last text has to be set afterwards.
    SearchBox->setCurrentIndex(-1);
    SearchBox->setEditText(LastSearchText);
}

void TSearchIt::SearchButtonClick()
{
    SearchAccepted = true;
    LastSearchText = SearchBox->currentText();
    accept();
}

void TSearchIt::F3OKClick()
{
    // Escape does not pass through here, but the flag is already false from FormShow.
    SearchAccepted = false;
    reject();
}
