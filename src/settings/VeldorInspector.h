#pragma once
// How the settings inspector shows the option tree of TVeldorOpt: one descriptor per option group
// (its rows, their captions, kinds, help numbers, picture tags and hints), the value descriptors that
// turn a value into text and back, and the pickers and editors a row opens. All descriptors are used
// through KroClassOf<T>(); VeldorInspector_Start registers the ones the walker finds by name.
//
// The layer and text-style rows of a line or text group edit the table of the open command's options
// (VeldorOpt); the root's own table rows edit the table they show.

#include "Inspector/KroObjectInspectorTypes.h"

// ---- Option groups shown as folders ----------------------------------------------------------------

class TVeldorOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TVeldorOpt_INFO() : TKroObjectInspectorTypeInfo("TVeldorOpt_INFO") {}
    QString ObjectName(const TKroObject& AObject) const override;
    QString TypeName() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class TFormatsOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TFormatsOpt_INFO() : TKroObjectInspectorTypeInfo("TFormatsOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class TTitleBlockOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TTitleBlockOpt_INFO() : TKroObjectInspectorTypeInfo("TTitleBlockOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class TRoughnessOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TRoughnessOpt_INFO() : TKroObjectInspectorTypeInfo("TRoughnessOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class TSectionsOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TSectionsOpt_INFO() : TKroObjectInspectorTypeInfo("TSectionsOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class TLeadersOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TLeadersOpt_INFO() : TKroObjectInspectorTypeInfo("TLeadersOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class TLabelingOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TLabelingOpt_INFO() : TKroObjectInspectorTypeInfo("TLabelingOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

// The positions group (TPositionsOpt).
class TPosOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TPosOpt_INFO() : TKroObjectInspectorTypeInfo("TPosOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class TCenterLinesOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TCenterLinesOpt_INFO() : TKroObjectInspectorTypeInfo("TCenterLinesOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class THolesOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    THolesOpt_INFO() : TKroObjectInspectorTypeInfo("THolesOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class TBreakLineOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TBreakLineOpt_INFO() : TKroObjectInspectorTypeInfo("TBreakLineOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class TDimEditOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TDimEditOpt_INFO() : TKroObjectInspectorTypeInfo("TDimEditOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class TTextOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TTextOpt_INFO() : TKroObjectInspectorTypeInfo("TTextOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class TLineOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TLineOpt_INFO() : TKroObjectInspectorTypeInfo("TLineOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class TLeaderOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TLeaderOpt_INFO() : TKroObjectInspectorTypeInfo("TLeaderOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

// The sign of the marking command (TSymbolOpt).
class TParentSymbolOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TParentSymbolOpt_INFO() : TKroObjectInspectorTypeInfo("TParentSymbolOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class TSectSymbolOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TSectSymbolOpt_INFO() : TKroObjectInspectorTypeInfo("TSectSymbolOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class TLeadSymbolOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TLeadSymbolOpt_INFO() : TKroObjectInspectorTypeInfo("TLeadSymbolOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class TAxesOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TAxesOpt_INFO() : TKroObjectInspectorTypeInfo("TAxesOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class TThreadOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TThreadOpt_INFO() : TKroObjectInspectorTypeInfo("TThreadOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

class TFillOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TFillOpt_INFO() : TKroObjectInspectorTypeInfo("TFillOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const override;
};

// ---- Values edited by a picker or an editor --------------------------------------------------------

// The layer table (its size) and a layer name (the name itself).
class TLayersOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TLayersOpt_INFO() : TKroObjectInspectorTypeInfo("TLayersOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    void ShowDialog(QWidget* Inspector, const TKroObjectInspectorPropertyInfo* Info,
                    const QRect& EditRect) const override;
    QString ObjectToString(const TKroObject& Value) const override;
};

// The text-style table (its size) and a style name (the name itself).
class TTextStylesOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TTextStylesOpt_INFO() : TKroObjectInspectorTypeInfo("TTextStylesOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    void ShowDialog(QWidget* Inspector, const TKroObjectInspectorPropertyInfo* Info,
                    const QRect& EditRect) const override;
    QString ObjectToString(const TKroObject& Value) const override;
};

// The English-Russian line-type name map; its edits go through TLineTypesMap::SetList.
class TLineTypesMap_INFO : public TKroObjectInspectorTypeInfo {
public:
    TLineTypesMap_INFO() : TKroObjectInspectorTypeInfo("TLineTypesMap_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    void ShowDialog(QWidget* Inspector, const TKroObjectInspectorPropertyInfo* Info,
                    const QRect& EditRect) const override;
    QString ObjectToString(const TKroObject& Value) const override;
};

// A TNameValueListOpt (the document kinds).
class TNameValueList_INFO : public TKroObjectInspectorTypeInfo {
public:
    TNameValueList_INFO() : TKroObjectInspectorTypeInfo("TNameValueList_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    void ShowDialog(QWidget* Inspector, const TKroObjectInspectorPropertyInfo* Info,
                    const QRect& EditRect) const override;
    QString ObjectToString(const TKroObject& Value) const override;
};

// A string list, edited under the row's caption.
class TStrListOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TStrListOpt_INFO() : TKroObjectInspectorTypeInfo("TStrListOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    void ShowDialog(QWidget* Inspector, const TKroObjectInspectorPropertyInfo* Info,
                    const QRect& EditRect) const override;
    QString ObjectToString(const TKroObject& Value) const override;
};

// The materials library beside the library (the root's MaterialsCount row).
class TMaterialsOpt_INFO : public TKroObjectInspectorTypeInfo {
public:
    TMaterialsOpt_INFO() : TKroObjectInspectorTypeInfo("TMaterialsOpt_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    void ShowDialog(QWidget* Inspector, const TKroObjectInspectorPropertyInfo* Info,
                    const QRect& EditRect) const override;
};

// An AutoCAD colour index: "ПоСлою", "ПоБлоку" or the number. A typed number outside 0..256 is refused
// like a range writer refuses: the host takes no such colour.
class TColorDlg_INFO : public TKroObjectInspectorTypeInfo {
public:
    TColorDlg_INFO() : TKroObjectInspectorTypeInfo("TColorDlg_INFO") {}
    void ShowDialog(QWidget* Inspector, const TKroObjectInspectorPropertyInfo* Info,
                    const QRect& EditRect) const override;
    QString IntegerToString(int Value) const override;
    int StringToInteger(const QString& Value) const override;
    bool IntegerAccepted(int Value) const override;
};

// A line-type name of a line group.
class TLineTypesDialog_INFO : public TKroObjectInspectorTypeInfo {
public:
    TLineTypesDialog_INFO() : TKroObjectInspectorTypeInfo("TLineTypesDialog_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    void ShowDialog(QWidget* Inspector, const TKroObjectInspectorPropertyInfo* Info,
                    const QRect& EditRect) const override;
};

// A line weight of a line group, shown by its fixed text.
class TLwtExtDialog_INFO : public TKroObjectInspectorTypeInfo {
public:
    TLwtExtDialog_INFO() : TKroObjectInspectorTypeInfo("TLwtExtDialog_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    void ShowDialog(QWidget* Inspector, const TKroObjectInspectorPropertyInfo* Info,
                    const QRect& EditRect) const override;
    QString IntegerToString(int Value) const override;
};

// The spaces byte of the dimension editor, shown as eight binary digits, bit 7 first.
class TDimSpacesDialog_INFO : public TKroObjectInspectorTypeInfo {
public:
    TDimSpacesDialog_INFO() : TKroObjectInspectorTypeInfo("TDimSpacesDialog_INFO") {}
    const TKroObjectInspectorPropertyInfo* TypeInfo() const override;
    void ShowDialog(QWidget* Inspector, const TKroObjectInspectorPropertyInfo* Info,
                    const QRect& EditRect) const override;
    QString IntegerToString(int Value) const override;
};

// An RGB colour (the title block's highlight colour).
class TColorRGB_INFO : public TKroObjectInspectorTypeColorRGBInfo {
public:
    TColorRGB_INFO() : TKroObjectInspectorTypeColorRGBInfo("TColorRGB_INFO") {}
};

// ---- Values picked from a fixed list ---------------------------------------------------------------

// Decimals of the shown floats: "0." followed by 0..8 zeros.
class TPrecisionList_INFO : public TKroObjectInspectorTypeListInfo {
public:
    TPrecisionList_INFO() : TKroObjectInspectorTypeListInfo("TPrecisionList_INFO") {}
    const TKroObjectInspectorListItem* ListEnumItems(int Index) const override;
};

// A thread angle: steps 0..23 shown as 0, 15, ... 345 degrees.
class TThreadSectorList_INFO : public TKroObjectInspectorTypeListInfo {
public:
    TThreadSectorList_INFO() : TKroObjectInspectorTypeListInfo("TThreadSectorList_INFO") {}
    const TKroObjectInspectorListItem* ListEnumItems(int Index) const override;
};

// A line weight from 0.00 mm to 2.11 mm and Default.
class TLwtList_INFO : public TKroObjectInspectorTypeListInfo {
public:
    TLwtList_INFO() : TKroObjectInspectorTypeListInfo("TLwtList_INFO") {}
    const TKroObjectInspectorListItem* ListEnumItems(int Index) const override;
};

// A line weight with ByBlock and ByLayer as well.
class TLwtExtList_INFO : public TKroObjectInspectorTypeListInfo {
public:
    TLwtExtList_INFO() : TKroObjectInspectorTypeListInfo("TLwtExtList_INFO") {}
    const TKroObjectInspectorListItem* ListEnumItems(int Index) const override;
};

// The captions of the name/value list editor a row with a negative tag opens: row -Tag - 1.
struct TNameValueCaptions {
    QString Caption;
    QString NameTitle;
    QString ValueTitle;
};
// Null for a tag that selects no row.
const TNameValueCaptions* NameValueCaptions(int Tag);

// Registers the descriptors the walker looks up by class name (the root's among them).
void VeldorInspector_Start();
void VeldorInspector_Stop();
