/*
 * Builds a scrollable grid of edits column by column and keeps pointers to them for access by
 * 0-based column and row. Grid row 0 belongs to the headers, so row k of a column sits in grid row
 * k + 1, while its object name counts from 1. The widgets belong to the body inside the scroll
 * area; the vectors only refer to them.
 */
#include "FieldColumn.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

// A negative count is taken as 0, which leaves the headers without fields.
FieldColumn::FieldColumn(const std::vector<Column>& columns, int count, QWidget* parent)
    : QScrollArea(parent), count_(count > 0 ? count : 0) {
  auto* body = new QWidget;
  layout_ = new QGridLayout(body);
  layout_->setSpacing(2);
  for (size_t c = 0; c < columns.size(); ++c) {
    const int column = static_cast<int>(c);
    auto* header = new QLabel(columns[c].header);
    header->setObjectName(columns[c].name + "Header");
    layout_->addWidget(header, 0, column);
    headers_.push_back(header);
    std::vector<QLineEdit*> fields;
    for (int k = 0; k < count_; ++k) {
      auto* field = new QLineEdit;
      field->setObjectName(columns[c].name + QString::number(k + 1));
      field->setReadOnly(columns[c].readOnly);
      layout_->addWidget(field, k + 1, column);
      fields.push_back(field);
    }
    fields_.push_back(std::move(fields));
  }
  // The row after the last field absorbs spare height, so a short column stays at the top.
  layout_->setRowStretch(count_ + 1, 1);
  setWidget(body);
  setWidgetResizable(true);
}

// Both lookups use at(), so a negative or too large index throws std::out_of_range.
QLineEdit* FieldColumn::Field(int column, int row) const {
  return fields_.at(static_cast<size_t>(column)).at(static_cast<size_t>(row));
}

QLabel* FieldColumn::Header(int column) const { return headers_.at(static_cast<size_t>(column)); }

// Changes the whole column and overrides the readOnly value it was built with.
void FieldColumn::SetReadOnly(int column, bool readOnly) {
  for (QLineEdit* field : fields_.at(static_cast<size_t>(column))) field->setReadOnly(readOnly);
}
