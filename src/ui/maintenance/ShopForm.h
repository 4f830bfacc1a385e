#pragma once

#include "store/ShopRegistry.h"

#include <QDialog>
#include <QList>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class TDataModule1;

/// 系统 → 切换店铺: the shops of the database file with their names and order counts; the seller switches to
/// one, adds a new one by name, or names the current one. Tables an older program made without an entry are
/// listed by their table name and cannot be chosen (their shop identity is not known; `--shop` opens them).
/// The chosen identity is Chosen() once the window is accepted; switching is the main window's.
/// Window thread only.
class TShopForm : public QDialog
{
    Q_OBJECT
public:
    static const QString Caption; ///< "切换店铺"

    explicit TShopForm(TDataModule1* dataModule, QWidget* parent = nullptr);

    /// The shop identity to switch to; empty while none is chosen.
    QString Chosen() const { return FChosen; }
    /// Tests answer the name questions (new shop, rename): the text, or empty to cancel.
    void SetNameAsker(std::function<QString(const QString& question, const QString& current)> asker)
    {
        FAskName = std::move(asker);
    }

    void FillShopList();
    void btnSwitchClick();
    void btnNewClick();
    void btnRenameClick();

private:
    /// The entry of the selected row; null for none or a table without an entry.
    const TShopEntry* Selected() const;
    QString AskName(const QString& question, const QString& current);

    TDataModule1* FDataModule;
    QList<TShopEntry> FShops;
    QString FChosen;
    std::function<QString(const QString&, const QString&)> FAskName;

    QListWidget* lvShops = nullptr;
    QPushButton* btnSwitch = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnRename = nullptr;
    QPushButton* btnClose = nullptr;
};
