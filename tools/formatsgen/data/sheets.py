#!/usr/bin/python3
# Writes the library's own sheet formats A4.dxf and A3.dxf (run by hand with ezdxf when the sheets
# change; the build packs the DXF files that sit beside this script into "Formats.s3db"): the frame
# with its binding margin, the title block of form 1 with its ruling and captions, and an attribute
# definition for every title-block field and the material cell (the name and the material as MText
# attributes).
import os
import sys

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))

CAPTION_H = 2.5
VALUE_H = 3.5


def sheet(name, width, height, comments):
    doc = ezdxf.new("R2000")
    doc.encoding = "cp1251"  # ezdxf writes $DWGCODEPAGE from it
    doc.header["$INSBASE"] = (0, 0, 0)
    doc.header["$INSUNITS"] = 4
    doc.header["$MEASUREMENT"] = 1
    doc.layers.add("Рамка", color=7, lineweight=50)
    doc.layers.add("Надписи", color=7, lineweight=25)
    doc.layers.add("Основная", color=7, lineweight=50)
    doc.styles.new("ГОСТ", dxfattribs={"font": "txt.shx", "width": 1.0, "oblique": 15})
    doc.dimstyles.new("ЕСКД", dxfattribs={"dimtxsty": "ГОСТ", "dimtxt": 3.5, "dimasz": 3.5})
    doc.header["$CLAYER"] = "Основная"
    doc.header["$TEXTSTYLE"] = "ГОСТ"
    doc.header["$DIMSTYLE"] = "ЕСКД"
    props = doc.rootdict.add_xrecord("DWGPROPS")
    props.reset([(1, "DWGPROPS COOKIE"), (2, name), (3, ""), (4, "Veldor"), (6, comments), (7, ""), (8, ""),
                 (9, ""), (300, ""), (301, ""), (302, ""), (303, ""), (304, ""), (305, ""), (306, ""),
                 (307, ""), (308, ""), (309, ""), (40, 0.0), (41, 0.0), (42, 0.0), (90, 0)])
    msp = doc.modelspace()

    # The block's outline and the borders of its graphs are solid thick lines as the frame is; the rows
    # of the changes and signatures and the letter cells are thin.
    def line(x1, y1, x2, y2, thin=False):
        msp.add_line((x1, y1), (x2, y2), dxfattribs={"layer": "Надписи" if thin else "Рамка"})

    def caption(text, x, y, h=CAPTION_H, rotation=0):
        msp.add_text(text, dxfattribs={"layer": "Надписи", "style": "ГОСТ", "height": h, "insert": (x, y),
                                       "rotation": rotation, "width": 0.8})

    def field(tag, prompt, x, y, h=VALUE_H, rotation=0, width=0.8):
        return msp.add_attdef(tag, (x, y), dxfattribs={"layer": "Надписи", "style": "ГОСТ", "height": h,
                                                       "prompt": prompt, "rotation": rotation, "width": width,
                                                       "text": ""})

    def mtext_field(tag, prompt, x, y, h, attachment=4):
        # An MText attribute with its own height and width factor, placed by the middle of its left side
        # (attachment 4) or by its centre (5), so that a name of two lines or a stacked material stays in
        # its cell. ezdxf writes the embedded text object only from R2018 on; the host reads and writes it
        # in R2000 drawings too.
        attdef = field(tag, prompt, x, y, h)
        attdef.embed_mtext(msp.add_mtext("", dxfattribs={"layer": "Надписи", "style": "ГОСТ", "char_height": h,
                                                         "insert": (x, y), "attachment_point": attachment}))
        attdef.dxf.width = 0.8
        export = attdef.export_entity

        def export_entity(tagwriter):
            export(tagwriter)
            attdef._embedded_mtext.export_dxf_tags(tagwriter)

        attdef.export_entity = export_entity

    # The sheet's edge and the frame: 20 mm binding margin on the left, 5 mm elsewhere.
    msp.add_lwpolyline([(0, 0), (width, 0), (width, height), (0, height)], close=True,
                       dxfattribs={"layer": "Рамка", "lineweight": 18})
    L, B, R, T = 20, 5, width - 5, height - 5
    msp.add_lwpolyline([(L, B), (R, B), (R, T), (L, T)], close=True, dxfattribs={"layer": "Рамка"})

    # Title block of form 1: 185 x 55 in the lower right corner. On the left, columns of 7, 10, 23, 15 and
    # 10 in rows of 5: the first two columns are one in the signature rows, so their line stops at the
    # header row. Beside it the name and material column of 70 and the right column of 50: the header
    # row of "Лит.", "Масса" and "Масштаб" (15, 17, 18), their row of 15 with the three letter cells of 5,
    # whose lines stop under the header, then "Лист" (20) and "Листов" (30) in one row of 5.
    x0 = R - 185
    line(x0, B, x0, B + 55)
    line(x0, B + 55, R, B + 55)
    line(x0 + 7, B + 30, x0 + 7, B + 55)
    for dx in (17, 40, 55, 65):
        line(x0 + dx, B, x0 + dx, B + 55)
    for row in range(1, 11):
        # The header row of the changes is bordered by thick lines.
        line(x0, B + row * 5, x0 + 65, B + row * 5, thin=row not in (6, 7))
    line(x0 + 65, B + 40, R, B + 40)
    line(x0 + 65, B + 15, R, B + 15)
    line(x0 + 135, B, x0 + 135, B + 40)
    line(x0 + 135, B + 35, R, B + 35)
    line(x0 + 135, B + 20, R, B + 20)
    for dx in (140, 145):
        line(x0 + dx, B + 20, x0 + dx, B + 35, thin=True)
    for dx in (150, 167):
        line(x0 + dx, B + 20, x0 + dx, B + 40)
    line(x0 + 155, B + 15, x0 + 155, B + 20)

    # The change rows (the top row is change 4) and their captions.
    for i, row in enumerate((4, 3, 2, 1)):
        y = B + 50 - i * 5 + 1
        field("MODIF%d" % row, "Изменение %d" % row, x0 + 1, y, CAPTION_H)
        field("ACTION%d" % row, "Лист изменения %d" % row, x0 + 8, y, CAPTION_H)
        field("NOTICE%d" % row, "Номер извещения %d" % row, x0 + 18, y, CAPTION_H)
        field("NOTICE_DATE%d" % row, "Дата изменения %d" % row, x0 + 56, y, CAPTION_H)
    y = B + 31
    for text, dx in (("Изм.", 0.5), ("Лист", 7.5), ("№ докум.", 18), ("Подп.", 41), ("Дата", 56)):
        caption(text, x0 + dx, y)
    signatures = (("Разраб.", "DEVELOPED", "DEVELOPED_DATE"), ("Пров.", "CHECKED", "CHECKED_DATE"),
                  ("Т.контр.", "T_CONTR", "T_DATE"), (None, "AUX_RIGHT", "AUX_DATE"),
                  ("Н.контр.", "N_CONTR", "N_DATE"), ("Утв.", "APPROVED", "APPROVED_DATE"))
    for i, (role, who, when) in enumerate(signatures):
        y = B + 26 - i * 5
        if role:
            caption(role, x0 + 0.5, y)
        else:
            field("AUX_LEFT", "Роль", x0 + 0.5, y, CAPTION_H)
        field(who, "Фамилия", x0 + 18, y, CAPTION_H)
        field(when, "Дата", x0 + 56, y, CAPTION_H, width=0.6)

    # Designation, name, material and the right-hand cells.
    field("DOC_DES", "Обозначение документа", x0 + 70, B + 45, 5)
    mtext_field("DOC_NAME", "Наименование", x0 + 67, B + 30, 5)
    field("AUX_NAME", "Вид документа", x0 + 67, B + 20, VALUE_H)
    # The material is centred in its cell, as the title-block dialog shows it: a designation nearly as
    # long as the cell keeps clear of both its lines.
    mtext_field("MATERIAL", "Материал", x0 + 100, B + 7.5, VALUE_H, attachment=5)
    caption("Лит.", x0 + 139, B + 36)
    caption("Масса", x0 + 153, B + 36)
    caption("Масштаб", x0 + 168, B + 36)
    for n, dx in ((1, 136), (2, 141), (3, 146)):
        field("SIGN%d" % n, "Литера %d" % n, x0 + dx, B + 26)
    field("MASS", "Масса", x0 + 152, B + 26)
    field("SCALE", "Масштаб", x0 + 169, B + 26)
    caption("Лист", x0 + 136, B + 16)
    field("PAGE_NO", "Лист", x0 + 148, B + 16, CAPTION_H)
    caption("Листов", x0 + 156, B + 16)
    field("PAGES_AMOUNT", "Листов", x0 + 176, B + 16, CAPTION_H)
    field("DIFF_INDEX", "Предприятие", x0 + 137, B + 6)

    # The copy of the designation in the upper left corner and the cells of the binding margin.
    line(L, T - 14, L + 70, T - 14)
    line(L + 70, T - 14, L + 70, T)
    field("DOC_DES_UP", "Обозначение документа", L + 5, T - 9, 5, rotation=0)
    margin = (("Инв. № подл.", "INV_NO", 25), ("Подп. и дата", "INV_NO_DATE", 35), ("Взам. инв. №", "MUTUAL_NO", 25),
              ("Инв. № дубл.", "DUP_NO", 25), ("Подп. и дата", "DUP_NO_DATE", 35))
    line(8, B, L, B)
    y = B
    for text, tag, size in margin:
        line(8, y, 8, y + size)
        line(13, y, 13, y + size)
        caption(text, 12, y + 1, CAPTION_H, rotation=90)
        field(tag, text, 18, y + 1, CAPTION_H, rotation=90)
        y += size
        line(8, y, L, y)
    top = T - 120
    for text, tag in (("Справ. №", "REF_NO"), ("Перв. примен.", "PRIMARY")):
        line(8, top, L, top)
        line(8, top, 8, top + 60)
        line(13, top, 13, top + 60)
        caption(text, 12, top + 1, CAPTION_H, rotation=90)
        field(tag, text, 18, top + 1, CAPTION_H, rotation=90)
        top += 60
    line(8, top, L, top)

    # Further fields of the block: user texts, the upper block, customer and the letter decision.
    field("TOP_USER_TEXT", "Текст пользователя сверху", L + 75, T - 9, CAPTION_H)
    field("LEFT_USER_TEXT", "Текст пользователя слева", 2, B + 160, CAPTION_H, rotation=90)
    field("BOT_USER_TEXT", "Текст пользователя снизу", L + 5, 1, CAPTION_H)
    field("BLOCK_UP", "Верхний блок", x0, B + 57, CAPTION_H)
    field("CUSTOMER", "Заказчик", x0 + 65, B + 57, CAPTION_H)
    field("DECISION_SIGN", "Решение на литеру", x0 + 110, B + 57, CAPTION_H)
    field("DECISION_DOC", "Документ", x0 + 140, B + 57, CAPTION_H)
    doc.saveas(os.path.join(HERE, name + ".dxf"), encoding="cp1251")


sheet("A4", 210, 297, "Формат А4 (210 x 297), основная надпись по форме 1")
sheet("A3", 420, 297, "Формат А3 (420 x 297), основная надпись по форме 1")
