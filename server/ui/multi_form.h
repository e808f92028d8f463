#pragma once
// TMultiForm, "Настройка мультитеста": the multi-tests of the tests root,
// the one being edited with its name, and its grid of per-test selections
// with the three boxes, over the multi-test engine. The window is shown
// modally each time the main window asks and stays until the multi-test
// lets it go (a name is required).

#include <QDialog>

#include "messages.h"
#include "selection/multi_test.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QStackedWidget;

namespace quizora::srv {

class TMultiForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kNumberColumnWidth = 70;

    TMultiForm(Messages& messages, QWidget* parent = nullptr);

    // Shows the window over the multi-test until it is closed.
    void showFor(MultiTest& multiTest);
    // Binds without showing (screenshots).
    void bind(MultiTest& multiTest);

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
    void fillGrid();
    // A cell's editor is open.
    bool editingCell() const;
    void cellCommitted(QTableWidgetItem* item);
    void setBox(GridBox box, bool on);
    void createMultiTest();
    void removeMultiTest();
    void toggleNameEdit(bool on);

    Messages& m_messages;
    MultiTest* m_multi = nullptr;
    bool m_filling = false;
    QStackedWidget* m_nameStack;
    QComboBox* m_multiTestsCB;
    QLineEdit* m_nameEdit;
    QPushButton* m_newBtn;
    QPushButton* m_editNameBtn;
    QPushButton* m_delBtn;
    QTableWidget* m_testsSG;
    QCheckBox* m_allZeroCB;
    QCheckBox* m_onePerTestCB;
    QCheckBox* m_allCB;
    QLabel* m_countLabel;
    QPushButton* m_closeBtn;
};

}  // namespace quizora::srv
