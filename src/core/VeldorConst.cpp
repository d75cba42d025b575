#include "core/VeldorConst.h"

const QStringList DrawingScales = {"10:1", "5:1", "4:1", "2.5:1", "2:1", "1:1", "1:2", "1:2.5", "1:4", "1:5", "1:10"};

const std::array<TSymbolRec, SymbolKindHigh + 1> SymbolTable = {{
    {u"Нет", 0, 0, ""},
    {u"Диаметр", 0x00D8, 0x2205, "%%c"},
    {u"Градус", 0x00B0, 0x00B0, "%%d"},
    {u"Плюс-минус", 0x00B1, 0x00B1, "%%p"},
    {u"M", 0x004D, 0x004D, "M"},
    {u"R", 0x0052, 0x0052, "R"},
    {u"Другой...", 0, 0, ""},
}};

const std::array<const char*, TitleBlockTagCount + 1> TitleBlockTags = {
    "",
    "DOC_DES",
    "DOC_DES_UP",
    "DOC_NAME",
    "AUX_NAME",
    "DEVELOPED",
    "DEVELOPED_DATE",
    "CHECKED",
    "CHECKED_DATE",
    "T_CONTR",
    "T_DATE",
    "N_CONTR",
    "N_DATE",
    "APPROVED",
    "APPROVED_DATE",
    "PAGE_NO",
    "PAGES_AMOUNT",
    "AUX_LEFT",
    "AUX_RIGHT",
    "AUX_DATE",
    "DIFF_INDEX",
    "SIGN1",
    "SIGN2",
    "SIGN3",
    "MASS",
    "SCALE",
    "INV_NO",
    "INV_NO_DATE",
    "MUTUAL_NO",
    "DUP_NO",
    "DUP_NO_DATE",
    "REF_NO",
    "PRIMARY",
    "MODIF1",
    "ACTION1",
    "NOTICE1",
    "NOTICE_DATE1",
    "MODIF2",
    "ACTION2",
    "NOTICE2",
    "NOTICE_DATE2",
    "MODIF3",
    "ACTION3",
    "NOTICE3",
    "NOTICE_DATE3",
    "MODIF4",
    "ACTION4",
    "NOTICE4",
    "NOTICE_DATE4",
    "TOP_USER_TEXT",
    "LEFT_USER_TEXT",
    "BOT_USER_TEXT",
    "BLOCK_UP",
    "CUSTOMER",
    "DECISION_SIGN",
    "DECISION_DOC",
};

int TitleBlockTagIndex(const QString& Tag)
{
    for (int i = 1; i <= TitleBlockTagCount; ++i)
        if (Tag.compare(QLatin1String(TitleBlockTags[i]), Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}
