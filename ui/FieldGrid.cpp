/*
 * Builds a scrollable grid of line edits with numbered headers and moves matrices in and out of
 * it. The constructor creates the boxes and fixes the size; SetValues and Values then reach them
 * through Cell, which turns a row and column into a place in the flat cells_ list. Text becomes
 * numbers in the caller's FieldExchange, so the caller must ask it whether a cell was refused.
 */
#include "FieldGrid.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <stdexcept>

#include "DialogFields.h"
#include "FieldExchange.h"

namespace {

QLineEdit* NumberBox(int number, const QString& name) {
  auto* box = new QLineEdit(DialogFields::Integer(number));
  box->setObjectName(name);
  box->setReadOnly(true);
  return box;
}

}  // namespace

FieldGrid::FieldGrid(const QString& corner, int rows, int columns, const QString& name,
                     QWidget* parent)
    : QScrollArea(parent), rows_(rows > 0 ? rows : 0), columns_(columns > 0 ? columns : 0) {
  auto* body = new QWidget;
  auto* layout = new QGridLayout(body);
  layout->setSpacing(2);
  corner_ = new QLabel(corner);
  corner_->setObjectName(name + "Corner");
  layout->addWidget(corner_, 0, 0);
  for (int c = 0; c < columns_; ++c) {
    columnHeaders_.push_back(NumberBox(c + 1, name + "_col" + QString::number(c + 1)));
    layout->addWidget(columnHeaders_.back(), 0, c + 1);
  }
  for (int r = 0; r < rows_; ++r) {
    rowHeaders_.push_back(NumberBox(r + 1, name + "_row" + QString::number(r + 1)));
    layout->addWidget(rowHeaders_.back(), r + 1, 0);
    for (int c = 0; c < columns_; ++c) {
      auto* cell = new QLineEdit;
      cell->setObjectName(QString("%1_%2_%3").arg(name).arg(r + 1).arg(c + 1));
      layout->addWidget(cell, r + 1, c + 1);
      // Added row by row, the order Cell relies on.
      cells_.push_back(cell);
    }
  }
  // The empty row and column past the last cell take the spare room, so the boxes stay together at
  // the top left.
  layout->setRowStretch(rows_ + 1, 1);
  layout->setColumnStretch(columns_ + 1, 1);
  setWidget(body);
  setWidgetResizable(true);
}

QLineEdit* FieldGrid::Cell(int row, int column) const {
  // Both are checked, since a column too large would otherwise land in the next row: with 3
  // columns, (0, 3) gives place 3, which is cell (1, 0).
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
    throw std::out_of_range("FieldGrid::Cell");
  return cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) +
                static_cast<size_t>(column)];
}

void FieldGrid::SetCellsReadOnly(bool readOnly) {
  for (QLineEdit* cell : cells_) cell->setReadOnly(readOnly);
}

void FieldGrid::SetValues(const Matrix& values) {
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c)
      if (r < values.Rows() && c < values.Cols())
        Cell(r, c)->setText(DialogFields::Fixed(values[r][c]));
}

Matrix FieldGrid::Values(FieldExchange& exchange) const {
  Matrix values(rows_, columns_);
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) exchange.Cell(Cell(r, c), values[r][c]);
  return values;
}
