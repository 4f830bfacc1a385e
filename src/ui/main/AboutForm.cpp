/*
 * Builds the fixed-size About window with absolute positions: picture, application title, version,
 * a web-site link and two support buttons, whose texts and targets come from TUtils2. Each click
 * handler only calls a TUtils2 opener. Any link whose URL is still a placeholder is hidden, and
 * FormCreate fills in the version once the widgets exist.
 */
#include "AboutForm.h"

#include "base/Utils2.h"
#include "ui/common/AppIcon.h"

#include <QLabel>
#include <QPushButton>

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("关于本系统"));
    // A window of its own (task bar button), minimisable, not resizable.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Fixed size, and every child below is placed with setGeometry, so all coordinates assume this
    // 489 by 270 area.
    setFixedSize(489, 270);
    QFont tahoma;
    // The second family is used where the first is not installed.
    tahoma.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("WenQuanYi Micro Hei")});
    tahoma.setPixelSize(12);
    setFont(tahoma);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(10, 8, 128, 128);
    // The pixmap is requested at the label's own 128 by 128 size.
    Image1->setPixmap(AppIcon().pixmap(128, 128));

    Label1 = new QLabel(TUtils2::GetAppTitle(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(162, 59, 290, 49);
    QFont title;
    title.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    title.setPixelSize(24);
    title.setBold(true);
    Label1->setFont(title);
    Label1->setStyleSheet(QStringLiteral("color: green;"));

    lbVersion = new QLabel(this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    lbVersion->setGeometry(162, 123, 153, 18);

    // The href "#" is never followed; linkActivated calls lbWebsiteClick, and the tooltip shows
    // the real address.
    lbWebsite = new QLabel(QStringLiteral("<a href=\"#\" style=\"color: blue;\">访问网站</a>"), this);
    lbWebsite->setObjectName(QStringLiteral("lbWebsite"));
    lbWebsite->setGeometry(162, 172, 80, 18);
    lbWebsite->setCursor(Qt::PointingHandCursor);
    lbWebsite->setToolTip(TUtils2::ProductUrl());

    btnQQ = new QPushButton(QStringLiteral("联系QQ:") + TUtils2::ContactLinks().SupportQQ, this);
    btnQQ->setObjectName(QStringLiteral("btnQQ"));
    btnQQ->setGeometry(162, 201, 147, 25);
    // Neither contact button is auto-default, so Enter always reaches 确定.
    btnQQ->setAutoDefault(false);
    btnWangWang = new QPushButton(QStringLiteral("联系旺旺: ") + TUtils2::ContactLinks().SupportWangWang, this);
    btnWangWang->setObjectName(QStringLiteral("btnWangWang"));
    btnWangWang->setGeometry(162, 232, 147, 25);
    btnWangWang->setAutoDefault(false);
    // The support accounts are settings: room for a longer one, up to the 确定 button.
    for (QPushButton* contact : {btnQQ, btnWangWang})
        contact->resize(qBound(147, contact->sizeHint().width(), 222), 25);
    btnClose = new QPushButton(QStringLiteral("确定"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(392, 232, 87, 25);
    btnClose->setDefault(true);

    connect(btnClose, &QPushButton::clicked, this, &TAboutForm::btnCloseClick);
    connect(btnQQ, &QPushButton::clicked, this, &TAboutForm::btnQQClick);
    connect(btnWangWang, &QPushButton::clicked, this, &TAboutForm::btnWangWangClick);
    connect(lbWebsite, &QLabel::linkActivated, this, &TAboutForm::lbWebsiteClick);
    // Links the settings still hold as the shipped placeholders lead nowhere: not shown.
    lbWebsite->setVisible(!TUtils2::IsPlaceholderUrl(TUtils2::ProductUrl()));
    btnQQ->setVisible(!TUtils2::IsPlaceholderUrl(TUtils2::QQChatUrl()));
    btnWangWang->setVisible(!TUtils2::IsPlaceholderUrl(TUtils2::WangWangChatUrl()));

    // Runs last, because it writes to lbVersion, which must already exist.
    FormCreate();
}

void TAboutForm::FormCreate()
{
    lbVersion->setText(QStringLiteral("版本:") + TUtils2::GetAppVersion());
}

void TAboutForm::btnCloseClick()
{
    accept();
}

void TAboutForm::btnQQClick()
{
    TUtils2::OpenQQChat();
}

void TAboutForm::btnWangWangClick()
{
    TUtils2::OpenWangWangChat();
}

void TAboutForm::lbWebsiteClick()
{
    TUtils2::OpenWebsite();
}
