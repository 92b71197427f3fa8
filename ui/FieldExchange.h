#pragma once

class Operator;
class QLineEdit;

// Reads a dialog's bound number fields in order, the way the dialog's data exchange does: the
// first field whose text is not a number (or not an integer) is reported once with "Please enter
// a number." ("Please enter an integer."), gets the focus, and it and every field read after it
// keep the value held before. A Save handler whose exchange failed stores nothing and leaves the
// dialog open.
//
//   FieldExchange exchange(op);
//   exchange.Number(interval, interval_);
//   exchange.Integer(steps, steps_);
//   if (exchange.Failed()) ...
class FieldExchange {
 public:
  explicit FieldExchange(Operator& op) : op_(op) {}

  void Number(QLineEdit* edit, double& value);
  void Integer(QLineEdit* edit, int& value);
  // A cell built at run time: the leading-number rule, digit groups refused.
  void Cell(QLineEdit* edit, double& value);
  bool Failed() const { return failed_; }

 private:
  void Refuse(QLineEdit* edit, const char* prompt);

  Operator& op_;
  bool failed_ = false;
};
