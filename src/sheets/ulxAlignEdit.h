#pragma once
// A single-line edit whose text can be centred or right-aligned, for the centred cells of the title
// block.

#include <QLineEdit>

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TulxAlignEdit : public QLineEdit {
public:
    explicit TulxAlignEdit(QWidget* parent = nullptr);

    TAlignment Alignment() const { return FAlignment; }
    // Another value realigns the text at once; the same value does nothing.
    void SetAlignment(TAlignment Value);

private:
    TAlignment FAlignment = taLeftJustify;
};
