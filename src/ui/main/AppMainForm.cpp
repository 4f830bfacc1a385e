#include "AppMainForm.h"

#include "app/MessageBox.h"
#include "app/Utils2.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

TAppMainForm::TAppMainForm(TDataModule1* dataModule, QWidget* parent)
    : QMainWindow(parent)
    , FDataModule(dataModule)
{
    setObjectName(QStringLiteral("AppMainForm"));
    resize(1013, 712);
    auto* statusBar1 = new QStatusBar(this);
    statusBar1->setObjectName(QStringLiteral("StatusBar1"));
    const int widths[4] = {260, 180, 600, 120};
    for (int i = 0; i < 4; ++i) {
        FStatusPanels[i] = new QLabel(statusBar1);
        FStatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        FStatusPanels[i]->setMinimumWidth(widths[i]);
        statusBar1->addWidget(FStatusPanels[i], i == 2 ? 1 : 0);
    }
    setStatusBar(statusBar1);
}

QLabel* TAppMainForm::StatusPanel(int index) const
{
    return FStatusPanels[index];
}

bool TAppMainForm::FormCreate()
{
    setWindowTitle(TUtils2::GetAppTitle());
    const TConfig* config = TConfig::Instance();
    const QString databaseFile = TUtils2::ChooseDatabaseFile(config ? config->DataSource : QString());
    // A fresh account may not have its documents folder yet.
    QDir().mkpath(QFileInfo(databaseFile).absolutePath());
    if (!FDataModule->Open(databaseFile)) {
        TMessageBox::Error(this, QStringLiteral("读取数据库配置失败,请检查安装目录下的dbconfig.ini文件"));
        return false;
    }
    const QString tableName = GetOrderTableName();
    if (!FDataModule->TableExists(tableName) && !FDataModule->CreateOrderTable(tableName)) {
        const QString qq = config ? config->SupportQQ : TConfig::DefaultSupportQQ;
        TMessageBox::Error(this, QStringLiteral("创建数据文件失败,请联系QQ:") + qq);
        return false;
    }
    FDataModule->PrepareOrderTable(tableName);
    FStatusPanels[0]->setText(ShopIdentity());
    return true;
}
