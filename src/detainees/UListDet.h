#pragma once

#include "UBaseForms.h"

#include "ListKeys.h"

#include <QHash>

class QComboBox;
class QLabel;
class QLineEdit;
class TClearingComboBox;

// The present detainees: a search by registration number, filters by entry
// type and establishment of origin, title-click sorting; it opens a
// detainee's admission record and serves as the detainee picker.
class TfrmListDet : public TListWindow
{
    Q_OBJECT
public:
    TfrmListDet(TDM &dm, AppState &state, QWidget *parent = nullptr);

    QWidget *pnlSearch = nullptr;
    QLineEdit *edSearch = nullptr;
    QComboBox *cmbType = nullptr;
    TClearingComboBox *cmbEtab = nullptr;
    QLabel *lEtab = nullptr;
    QLabel *lCount = nullptr;
    QPushButton *btnPrint = nullptr;
    QAction *mnStatement = nullptr;
    QAction *mnClearFilter = nullptr;
    QAction *mnPrint = nullptr;

    // Opens the account statement of a detainee, once that window exists.
    std::function<void(int detaineeId)> openStatement;

    void Filter();
    void ClearSearch();
    void ShowSearch(const QString &text = QString());
    void Print();
    // The current row's registration number.
    QString currentNumber() const;

    // The base statement, ordered by registration number.
    static const char *const BaseSql;

protected:
    void prepare() override;
    void openRecord(int id) override;
    QString currentSql() const override;
    fb::Params currentParams() const override;
    void applyControlRule() override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadEstablishments();
    int chosenEstablishment() const;
    void fitNameColumn();

    QHash<int, QString> m_establishments;
    ListKeys m_keys;
};

// The detainee picker: the chosen detainee's id and number, or nothing when
// the clerk cancelled.
struct PickedDetainee
{
    int id = -1;
    QString number;
};
std::optional<PickedDetainee> PickDetainee(TDM &dm, AppState &state, int preselect = -1, QWidget *parent = nullptr);
