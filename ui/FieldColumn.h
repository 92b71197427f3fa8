#pragma once

#include <QScrollArea>
#include <QString>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;

// Columns of single-line edits, one row per DOF (or point), each column under its header, side
// by side in one scroll area so the rows scroll together when they do not fit. Field k of a
// column is named "<name><k>" with k counted from 1; the fields live as long as the column.
//
//   FieldColumn rows({{"Node", "node", false}, {"Mass", "mass", false}}, n, this);
//   rows.Field(1, 0)->setText("2.5");   // mass of DOF 1
//
// Layout() is the grid inside: row 0 holds the headers, row k + 1 the fields of row k, so a
// caller can put other controls (a drop-down, a check box) in further grid columns.
class FieldColumn : public QScrollArea {
 public:
  struct Column {
    QString header;
    QString name;
    bool readOnly = false;
  };

  FieldColumn(const std::vector<Column>& columns, int count, QWidget* parent = nullptr);

  int Count() const { return count_; }
  int ColumnCount() const { return static_cast<int>(headers_.size()); }
  // 0-based column and row.
  QLineEdit* Field(int column, int row) const;
  QLabel* Header(int column) const;
  void SetReadOnly(int column, bool readOnly);
  QGridLayout* Layout() const { return layout_; }

 private:
  int count_;
  QGridLayout* layout_;
  std::vector<QLabel*> headers_;
  std::vector<std::vector<QLineEdit*>> fields_;  // fields_[column][row]
};
