#pragma once

#include "store/CostTable.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TConfig;
class TDataModule1;
class TStoreWriteSession;
struct TCostRead;

/// 系统 → 成本设置: the current shop's unit costs by 商家编码 or item title, each from a date on. The editor under
/// the table adds a row or changes the selected one; 删除 removes the selected rows; 粘贴 takes a block copied
/// from a spreadsheet, 导入 a CSV or xlsx file, 导出 writes one. A line says how many sold items have no cost
/// yet, with a button that adds them as rows to fill in. The packaging cost per order and whether postage is a
/// cost are settings of the profit figures, saved as soon as they change. Every change of the store takes the
/// writer's lock for its moment. Window thread only.
class TCostForm : public QDialog
{
    Q_OBJECT
public:
    static const QString Caption; ///< "成本设置"

    TCostForm(TDataModule1* dataModule, TConfig* config, QWidget* parent = nullptr);
    ~TCostForm() override;

    /// Tests choose the file: `save` for 导出; an empty name cancels.
    void SetFileChooser(std::function<QString(bool save)> chooser) { FChooseFile = std::move(chooser); }

    void FillCostList();
    void btnAddClick();
    void btnChangeClick();
    void btnDeleteClick();
    void btnPasteClick();
    void btnImportClick();
    void btnExportClick();
    void btnAddUncostedClick();
    void lvCostsSelectionChanged();
    void SettingsChanged();

    const QList<TCostEntry>& Entries() const { return FEntries; }

private:
    /// The editor's values as a row; false, having said why, when the cost is not an amount.
    bool EditorEntry(TCostEntry& entry);
    /// Stores rows read from a file or a pasted block and says what happened, line failures included.
    void StoreRead(const TCostRead& read, const QString& source);
    /// Takes the writer's lock for a change; false, having said why, when another writer has it.
    bool BeginChange(TStoreWriteSession& session);
    void ShowUncosted();
    /// Reads the sold items on a thread and connection of its own: a read of every item, seconds on a large
    /// store, which the window must not wait for. The line says so until they are there.
    void StartSoldRead();
    void StopSoldRead();
    QString ChooseFile(bool save);
    QList<int> SelectedRows() const;

    TDataModule1* FDataModule;
    TConfig* FConfig;
    QList<TCostEntry> FEntries;
    QList<TSoldKey> FSold; ///< read once when the window opens: a read of every item
    bool FSoldKnown = false;
    bool FSoldFailed = false; ///< the count could not be read: the line says so rather than a number
    struct TSoldRead;
    std::shared_ptr<TSoldRead> FSoldRead;
    QList<TUncostedKey> FUncosted;
    std::function<QString(bool)> FChooseFile;

    QTableWidget* lvCosts = nullptr;
    QComboBox* cbKind = nullptr;
    QLineEdit* edtKey = nullptr;
    QLineEdit* edtCost = nullptr;
    QCheckBox* chkFromDate = nullptr;
    QDateEdit* dtpFromDate = nullptr;
    QLineEdit* edtNote = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnChange = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnPaste = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnExport = nullptr;
    QLabel* lblUncosted = nullptr;
    QPushButton* btnAddUncosted = nullptr;
    QLineEdit* edtPackaging = nullptr;
    QCheckBox* chkPostage = nullptr;
    QPushButton* btnClose = nullptr;
};
