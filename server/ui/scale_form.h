#pragma once
// TScaleForm, " Настройка шкалы отметок": the highest mark, the score needed
// for it, "Стандартная шкала" and the grid of marks with their score
// ranges, over the scale grid's rules. OK stores the scale; Отмена changes
// nothing.

#include <QDialog>
#include <memory>

#include "messages.h"
#include "scale_grid.h"

class QCheckBox;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;

namespace quizora::srv {

class TScaleForm : public QDialog {
    Q_OBJECT
public:
    TScaleForm(const MarksScale& scale, Messages& messages, QWidget* parent = nullptr);

    // After OK: the edits go into the scale.
    void apply(MarksScale& scale) const { m_grid.apply(scale); }
    const ScaleGrid& grid() const { return m_grid; }

private:
    void fill();
    void cellEdited(QTableWidgetItem* item);

    ScaleGrid m_grid;
    bool m_filling = false;
    QSpinBox* m_hiMarkEdit;
    QSpinBox* m_hiScoreEdit;
    QCheckBox* m_standardCB;
    QTableWidget* m_scaleSG;
};

}  // namespace quizora::srv
