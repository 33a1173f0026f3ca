#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tavrel {

class Panel;
class TMainForm;

// The about box: modeless, fixed size, created hidden once for the whole run.
class TProgDetails final : public QDialog {
    Q_OBJECT
public:
    explicit TProgDetails(TMainForm& mainForm);

    Panel* Panel1 = nullptr;
    QLabel* Version = nullptr;
    QLabel* progname = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Date = nullptr;
    QPushButton* Button1 = nullptr;

    // Copies the main window's texts and centres the box.
    void FormCreate(const TMainForm& mainForm);
    void Button1Click();

    static constexpr int ClientWidth = 292;
    static constexpr int ClientHeight = 173;
};

} // namespace tavrel
