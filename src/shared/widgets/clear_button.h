#pragma once
// A search field's clear button: shown at the field's end while it holds text; a click
// empties the field.
//
//   m_search = new QLineEdit(this);
//   addClearButton(m_search);
//
// Qt's own (QLineEdit::setClearButtonEnabled) looks its icon up in the icon themes on
// disk for every field, and the shell builds a screen afresh at every visit of its tab:
// the icon here is the same one, looked up once.
class QLineEdit;

void addClearButton(QLineEdit* field);
