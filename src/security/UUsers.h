#pragma once

#include "UBaseForms.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// Record window of the users. A stored password is never shown: the field
// stays empty, an empty field keeps the current password on Edit, and
// "Mot de passe vide" sets an empty password.
class TfrmUsers : public TRecordWindow
{
    Q_OBJECT
public:
    TfrmUsers(TDM &dm, AppState &state, QWidget *parent = nullptr);
    QLineEdit *edNom = nullptr;
    QLineEdit *edPrenom = nullptr;
    QComboBox *cmbType = nullptr;
    QLineEdit *edUserId = nullptr;
    QLineEdit *edPW = nullptr;
    QCheckBox *chkEmptyPW = nullptr;
    QCheckBox *cbBloquer = nullptr;

protected:
    void displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row) override;
    void clearFields() override;
    QWidget *focusOnAdd() const override;
    QList<QWidget *> fields() const override;
    bool checks() override;
    void insertRow(int id) override;
    void updateRow(int id) override;
    void deleteRow(int id) override;
};
