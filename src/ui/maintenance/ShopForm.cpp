/*
 * Lets the seller pick, create or rename a shop in the database. FillShopList reads the registered
 * shops into FShops and builds one list row per entry, in the same order, so a row number indexes
 * FShops. The current shop, matched by its orders table, is marked ● and is added when no entry
 * names it. Selected turns the current row into an entry, or null for a shop without an identity.
 * Switching and creating store the chosen identity in FChosen and accept the dialog; renaming
 * writes to the registry and refills the list.
 */
#include "ShopForm.h"

#include "base/MessageBox.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "ui/common/WidgetBuilders.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

const QString TShopForm::Caption = QStringLiteral("切换店铺");

TShopForm::TShopForm(TDataModule1* dataModule, QWidget* parent)
    : QDialog(parent)
    , FDataModule(dataModule)
{
    setObjectName(QStringLiteral("ShopForm"));
    setWindowTitle(Caption);
    resize(520, 360);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NewLabel(this, "lblShops",
        QStringLiteral("数据库里的店铺 (当前店铺以 ● 标出)。切换后, 主窗口、报表和导出都使用所选店铺的订单。")));
    lvShops = new QListWidget(this);
    lvShops->setObjectName(QStringLiteral("lvShops"));
    layout->addWidget(lvShops, 1);
    auto* buttons = new QHBoxLayout;
    btnSwitch = NewButton(this, "btnSwitch", QStringLiteral("切换到所选店铺"));
    btnNew = NewButton(this, "btnNew", QStringLiteral("新建店铺…"));
    btnRename = NewButton(this, "btnRename", QStringLiteral("修改名称…"));
    btnClose = NewButton(this, "btnClose", QStringLiteral("关闭"));
    for (QPushButton* b : {btnSwitch, btnNew, btnRename})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    connect(btnSwitch, &QPushButton::clicked, this, &TShopForm::btnSwitchClick);
    connect(lvShops, &QListWidget::itemDoubleClicked, this, &TShopForm::btnSwitchClick);
    connect(btnNew, &QPushButton::clicked, this, &TShopForm::btnNewClick);
    connect(btnRename, &QPushButton::clicked, this, &TShopForm::btnRenameClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Runs on every change of row: switching is offered only for a shop with an identity other
    // than the current one, renaming for any shop with an identity.
    connect(lvShops, &QListWidget::currentRowChanged, this, [this] {
        btnSwitch->setEnabled(Selected() && Selected()->Identity != ShopIdentity());
        btnRename->setEnabled(Selected() != nullptr);
    });
    FillShopList();
}

void TShopForm::FillShopList()
{
    TShopRegistry registry(FDataModule->Database());
    FShops = registry.List(true);
    // The current shop is listed even before anything registered it.
    bool currentListed = false;
    for (TShopEntry& e : FShops)
        if (e.OrdersTable.compare(GetOrderTableName(), Qt::CaseInsensitive) == 0) {
            currentListed = true;
            if (e.Identity.isEmpty()) {
                // Find fills the whole entry from the registry by the current identity; the order
                // count that List read is kept across it.
                const qint64 orders = e.Orders;
                registry.Find(ShopIdentity(), e);
                e.Orders = orders;
            }
        }
    // Put first, showing 0 orders.
    if (!currentListed) {
        TShopEntry e;
        registry.Find(ShopIdentity(), e);
        e.Orders = 0;
        FShops.prepend(e);
    }
    lvShops->clear();
    for (const TShopEntry& e : FShops) {
        const bool current = e.OrdersTable.compare(GetOrderTableName(), Qt::CaseInsensitive) == 0;
        // Other rows start with three spaces so names line up under the mark.
        QString text = (current ? QStringLiteral("● ") : QStringLiteral("   ")) + TShopRegistry::DisplayName(e);
        // The identity is added in brackets only when the shown name differs from it.
        if (!e.Identity.isEmpty() && TShopRegistry::DisplayName(e) != e.Identity)
            text += QStringLiteral(" (%1)").arg(e.Identity);
        // A negative count shows as 0.
        text += QStringLiteral("  %1条订单").arg(qMax<qint64>(e.Orders, 0));
        auto* item = new QListWidgetItem(text, lvShops);
        // Rows without an identity are greyed and cannot be selected.
        if (e.Identity.isEmpty()) {
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            item->setToolTip(QStringLiteral("较早的程序建立的店铺, 不知道它的店铺标识; 请用 --shop 店铺标识 打开"));
        }
        if (current)
            lvShops->setCurrentItem(item);
    }
}

const TShopEntry* TShopForm::Selected() const
{
    const int row = lvShops->currentRow();
    // Rows and FShops share their order; a row out of range or a shop without an identity gives
    // null.
    if (row < 0 || row >= FShops.size() || FShops[row].Identity.isEmpty())
        return nullptr;
    return &FShops[row];
}

QString TShopForm::AskName(const QString& question, const QString& current)
{
    // A test can answer in place of the dialog through FAskName.
    if (FAskName)
        return FAskName(question, current).trimmed();
    bool ok = false;
    const QString name = QInputDialog::getText(this, Caption, question, QLineEdit::Normal, current, &ok);
    // Cancel gives an empty string, as does a name of only spaces; callers take either as no
    // change.
    return ok ? name.trimmed() : QString();
}

void TShopForm::btnSwitchClick()
{
    const TShopEntry* shop = Selected();
    // Also reached by a double-click, so the conditions that enable the button are checked again.
    if (!shop || shop->Identity == ShopIdentity())
        return;
    FChosen = shop->Identity;
    accept();
}

void TShopForm::btnNewClick()
{
    const QString name = AskName(QStringLiteral("新店铺的名称:"), QString());
    if (name.isEmpty())
        return;
    // A new name is refused if it matches an identity without regard to case, or a shown name
    // exactly.
    for (const TShopEntry& e : FShops)
        if (e.Identity.compare(name, Qt::CaseInsensitive) == 0 || TShopRegistry::DisplayName(e) == name) {
            TMessageBox::Show(this, QStringLiteral("已经有名为 %1 的店铺").arg(name), Caption, TMessageBox::miWarning);
            return;
        }
    // The name is the new shop's identity too: its orders table is named from it.
    if (!TShopRegistry(FDataModule->Database()).SetSellerName(name, name)) {
        TMessageBox::Show(
            this, QStringLiteral("无法新建店铺: %1").arg(FDataModule->LastError()), Caption, TMessageBox::miError);
        return;
    }
    // The dialog closes with the new shop chosen, as a switch would.
    FChosen = name;
    accept();
}

void TShopForm::btnRenameClick()
{
    const TShopEntry* shop = Selected();
    if (!shop)
        return;
    const QString identity = shop->Identity;
    const QString name = AskName(QStringLiteral("店铺 %1 的名称:").arg(identity), TShopRegistry::DisplayName(*shop));
    if (name.isEmpty())
        return;
    if (!TShopRegistry(FDataModule->Database()).SetSellerName(identity, name)) {
        TMessageBox::Show(
            this, QStringLiteral("无法修改店铺名称: %1").arg(FDataModule->LastError()), Caption, TMessageBox::miError);
        return;
    }
    // Refilled so the new name shows; the dialog stays open.
    FillShopList();
}
