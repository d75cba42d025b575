#!/usr/bin/python3
# Writes examples/shaft.dxf, the stand-in drawing of the dimension examples: a stepped shaft with its
# length and diameter dimensions (rotated), the cone angle (angular), an end view with a diametric
# dimension, a key slot drawn at 1:2 whose dimension has the linear scale 2, and a few single-line texts.
# Run with Debian's python3-ezdxf: /usr/bin/python3 examples/shaft.py
import os
import ezdxf

doc = ezdxf.new("R2000", setup=True)
doc.header["$DWGCODEPAGE"] = "ANSI_1251"
doc.header["$INSUNITS"] = 4
doc.layers.add("CONTOUR", color=7)
doc.layers.add("AXIS", color=1, linetype="CENTER")
doc.layers.add("DIM", color=3)
doc.layers.add("TEXT", color=7)
msp = doc.modelspace()

# The side view, the axis on y = 0: Ø20 x 30 with a 1 mm chamfer, Ø30 x 50, Ø25 x 25, a cone to Ø20.
upper = [(0, 9), (1, 10), (30, 10), (30, 15), (80, 15), (80, 12.5), (105, 12.5), (110, 10)]
lower = [(x, -y) for x, y in upper]
for half in (upper, lower):
    msp.add_lwpolyline(half, dxfattribs={"layer": "CONTOUR"})
for x in (0, 1, 30, 80, 105, 110):
    y = dict(upper)[x]
    msp.add_line((x, y), (x, -y), dxfattribs={"layer": "CONTOUR"})
msp.add_line((-5, 0), (115, 0), dxfattribs={"layer": "AXIS"})

# The end view seen from the right.
for r in (15, 12.5, 10):
    msp.add_circle((150, 0), r, dxfattribs={"layer": "CONTOUR"})
msp.add_line((132, 0), (168, 0), dxfattribs={"layer": "AXIS"})
msp.add_line((150, -18), (150, 18), dxfattribs={"layer": "AXIS"})

# The key slot, drawn at 1:2 below the shaft.
slot = [(40, -45), (60, -45), (60, -41), (40, -41), (40, -45)]
msp.add_lwpolyline(slot, dxfattribs={"layer": "CONTOUR"})

plain = {"dimlfac": 1, "dimdec": 0, "dimadec": 0, "dimtxt": 2.5, "dimasz": 2.5, "dimexe": 1.5, "dimexo": 0,
         "dimgap": 0.8}
attribs = {"layer": "DIM"}


def linear(p1, p2, base, angle=0, **more):
    dim = msp.add_linear_dim(base=base, p1=p1, p2=p2, angle=angle, dimstyle="Standard", override={**plain, **more},
                             dxfattribs=attribs)
    dim.render()


linear((0, 9), (30, 10), (15, 25))        # 30
linear((30, 15), (80, 15), (55, 25))      # 50
linear((0, 9), (110, 10), (55, 32))       # 110 overall
# Across the shaft from its lower edge to its upper one, as a drafter places them: the arrows then stand
# inside, on the edges.
linear((15, -10), (15, 10), (15, 0), 90)  # Ø20
linear((55, -15), (55, 15), (55, 0), 90)  # Ø30
linear((95, -12.5), (95, 12.5), (95, 0), 90)  # Ø25
linear((40, -45), (60, -45), (50, -52), dimlfac=2)  # the key slot's 40 at 1:2
msp.add_diameter_dim(center=(150, 0), radius=15, angle=45, dimstyle="Standard", override=plain,
                     dxfattribs=attribs).render()
msp.add_angular_dim_3p(base=(118, 8), center=(105, 12.5), p1=(110, 10), p2=(115, 12.5),
                       dimstyle="Standard", override=plain, dxfattribs=attribs).render()

for text, at in (("Вал", (0, 45)), ("Сталь 45", (0, 40)), ("ГОСТ 1050-2013", (0, 35))):
    msp.add_text(text, dxfattribs={"layer": "TEXT", "height": 3.5}).set_placement(at)
msp.add_text("А (1:2)", dxfattribs={"layer": "TEXT", "height": 3.5}).set_placement((40, -36))

doc.saveas(os.path.join(os.path.dirname(os.path.abspath(__file__)), "shaft.dxf"))
