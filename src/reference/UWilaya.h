#pragma once

#include "UBaseForms.h"

#include <QLineEdit>


// Record window of the wilayas.
class TfrmWilaya : public TRecordWindow
{
    Q_OBJECT
public:
    TfrmWilaya(TDM &dm, AppState &state, QWidget *parent = nullptr);
    QLineEdit *edCode = nullptr;
    QLineEdit *edLib = nullptr;

protected:
    void displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row) override;
    void clearFields() override;
    QWidget *focusOnAdd() const override { return edCode; }
    QWidget *focusOnEdit() const override { return edLib; }
    QList<QWidget *> fields() const override { return {edCode, edLib}; }
    bool checks() override;
    void insertRow(int id) override;
    void updateRow(int id) override;
};

// A wilaya is in use while the establishment's identity names it.
inline constexpr char WilayaInUseSql[] = "SELECT ID_WIL FROM FDOS WHERE ID_WIL=:ID_WIL";
