// Helpers of the plot tests: curves over std::vector data and readers of a recorded picture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "platform/dc.h"

// A curve that owns its data: x and y as 0-based std::vectors wrapped by two views.
struct TestCurve {
    std::vector<float> x, y;
    CVector vx, vy;
    CCurve curve;

    TestCurve(std::vector<float> xs, std::vector<float> ys)
        : x(std::move(xs)), y(std::move(ys)), curve(&vx, &vy) {
        Attach();
    }
    // Re-attaches after x or y were changed in size.
    void Attach() {
        vx.Attach(x.data(), unsigned(x.size()));
        vy.Attach(y.data(), unsigned(y.size()));
    }
    TestCurve(const TestCurve&) = delete;
    TestCurve& operator=(const TestCurve&) = delete;
    CCurve* get() { return &curve; }
};

inline std::unique_ptr<TestCurve> MakeCurve(std::vector<float> x, std::vector<float> y) {
    return std::make_unique<TestCurve>(std::move(x), std::move(y));
}

// A line drawn by LineTo (from the current position to (x1, y1)) or one segment of a polyline, in the pen
// of that moment.
struct Segment {
    int x0, y0, x1, y1;
    TColor color;
    bool operator==(const Segment& o) const {
        return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1 && color == o.color;
    }
};

inline std::vector<Segment> Segments(const TPicture& pic) {
    std::vector<Segment> out;
    int cx = 0, cy = 0;
    TColor pen = 0;
    for (const TDrawOp& op : pic.Ops()) {
        switch (op.kind) {
        case TDrawOpKind::SelectPen:
            pen = op.pen.color;
            break;
        case TDrawOpKind::MoveTo:
            cx = op.a;
            cy = op.b;
            break;
        case TDrawOpKind::LineTo:
            out.push_back(Segment{cx, cy, op.a, op.b, pen});
            cx = op.a;
            cy = op.b;
            break;
        case TDrawOpKind::Polyline:
            for (size_t k = 1; k < op.points.size(); ++k)
                out.push_back(Segment{op.points[k - 1].x, op.points[k - 1].y, op.points[k].x, op.points[k].y, pen});
            break;
        default:
            break;
        }
    }
    return out;
}

// The operations of one kind, in order.
inline std::vector<TDrawOp> OpsOf(const TPicture& pic, TDrawOpKind kind) {
    std::vector<TDrawOp> out;
    for (const TDrawOp& op : pic.Ops())
        if (op.kind == kind) out.push_back(op);
    return out;
}

// A text drawn with the font, alignment and text colour in effect when it was drawn.
struct DrawnText {
    std::string text;
    int x, y;
    TFont font;
    unsigned align;
    TColor color;
};

inline std::vector<DrawnText> Texts(const TPicture& pic) {
    std::vector<DrawnText> out;
    TFont font;
    unsigned align = 0;
    TColor color = 0;
    for (const TDrawOp& op : pic.Ops()) {
        if (op.kind == TDrawOpKind::SelectFont)
            font = op.font;
        else if (op.kind == TDrawOpKind::SetTextAlign)
            align = unsigned(op.a);
        else if (op.kind == TDrawOpKind::SetTextColor)
            color = op.color;
        else if (op.kind == TDrawOpKind::TextOut || op.kind == TDrawOpKind::TextOutClipped)
            out.push_back(DrawnText{op.sText, op.a, op.b, font, align, color});
    }
    return out;
}

inline const DrawnText* FindText(const std::vector<DrawnText>& texts, const std::string& s) {
    for (const DrawnText& t : texts)
        if (t.text == s) return &t;
    return nullptr;
}
