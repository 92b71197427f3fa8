#pragma once

#include <QScrollArea>
#include <QString>
#include <vector>

#include "numerics/Matrix.h"

class FieldExchange;
class QLabel;
class QLineEdit;

// A table of edits laid out from a reference label in its top-left corner: a header row of
// read-only boxes showing 1 ... columns to its right, a header column of read-only boxes showing
// 1 ... rows below it, and a rows x columns block of cells, kept row by row. It sits in a scroll
// area, so large tables scroll. Cell (r, c) is named "<name>_<r>_<c>", counted from 1.
//
//   FieldGrid grid("Element", n, n, "damping", this);
//   grid.SetValues(model.damping);       // "%f" per cell
//   Matrix c = grid.Values(exchange);     // leading-number rule per cell
class FieldGrid : public QScrollArea {
 public:
  FieldGrid(const QString& corner, int rows, int columns, const QString& name,
            QWidget* parent = nullptr);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // 0-based.
  QLineEdit* Cell(int row, int column) const;
  QLineEdit* RowHeader(int row) const { return rowHeaders_.at(static_cast<size_t>(row)); }
  QLineEdit* ColumnHeader(int column) const {
    return columnHeaders_.at(static_cast<size_t>(column));
  }
  QLabel* Corner() const { return corner_; }

  void SetCellsReadOnly(bool readOnly);
  // Every cell "%f" of the matrix element; cells beyond a smaller matrix are left as they are.
  void SetValues(const Matrix& values);
  // Every cell read by the leading-number rule (empty or non-numeric text gives 0), through the
  // exchange, which refuses digit groups; a refused cell and the cells after it read as 0.
  Matrix Values(FieldExchange& exchange) const;

 private:
  int rows_;
  int columns_;
  QLabel* corner_;
  std::vector<QLineEdit*> rowHeaders_;
  std::vector<QLineEdit*> columnHeaders_;
  std::vector<QLineEdit*> cells_;  // row by row
};
