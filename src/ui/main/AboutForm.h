#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

/// The About window: the product picture, name and version, and the ways to reach support (web site,
/// QQ, the marketplace's messenger), which open in the user's browser. Window thread only.
class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

private:
    void FormCreate();
    void btnCloseClick();
    void btnQQClick();
    void btnWangWangClick();
    void lbWebsiteClick();

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lbVersion = nullptr;
    QLabel* lbWebsite = nullptr;
    QPushButton* btnQQ = nullptr;
    QPushButton* btnWangWang = nullptr;
    QPushButton* btnClose = nullptr;
};
