// HCT: CAM16 hue and chroma under the default viewing conditions with L* as tone, and the solver
// that finds the sRGB colour for a hue, chroma and tone. Numbers and rounding follow the reference
// implementation step by step (its rounding is "half up"), so that the 8-bit results agree.
#include "color_math.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace kestova::covers::material {

namespace {

constexpr double kPi = 3.141592653589793;

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

// Rows give X, Y and Z from linear red, green and blue on a 0 to 100 scale. The Y row sums to 1,
// so full white gives Y = 100, and the X row sums to 0.95047, matching kWhiteD65.
constexpr Mat3 kSrgbToXyz = {{{0.41233895, 0.35762064, 0.18051042},
                              {0.2126, 0.7152, 0.0722},
                              {0.01932141, 0.11916382, 0.95034478}}};
// Inverse of kSrgbToXyz. The two must change together, or a colour sent through lab_from_argb and
// argb_from_lab would drift.
constexpr Mat3 kXyzToSrgb = {{{3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
                              {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
                              {0.05562093689691305, -0.20395524564742123, 1.0571799111220335}}};
constexpr Vec3 kWhiteD65 = {95.047, 100.0, 108.883};

// Takes the dot product of each matrix row with the vector, so the vector acts as a column
// although the parameter is called row. Matrices must therefore be stored with one output channel
// per row.
Vec3 multiply(const Vec3& row, const Mat3& m) {
    return {row[0] * m[0][0] + row[1] * m[0][1] + row[2] * m[0][2],
            row[0] * m[1][0] + row[1] * m[1][1] + row[2] * m[1][2],
            row[0] * m[2][0] + row[1] * m[2][1] + row[2] * m[2][2]};
}

double signum(double x) { return x < 0 ? -1.0 : x == 0 ? 0.0 : 1.0; }

// The two branches meet at t = 216/24389: kappa * t is 8 there, and (8 + 16) / 116 equals the cube
// root, 6/29. The straight part keeps the slope finite near black.
double lab_f(double t) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::pow(t, 1.0 / 3.0) : (kappa * t + 16) / 116;
}

// Inverse of lab_f. Comparing the cube with the same e switches branches at the matching point.
// For L* = 0, ft is 16/116 and the linear branch gives exactly the zero that black needs.
double lab_invf(double ft) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    return ft3 > e ? ft3 : (116 * ft - 16) / kappa;
}

// linearized() of every 8-bit channel value, computed once.
const std::array<double, 256>& linear_table() {
    // The static local is filled on the first call, and later calls return the same array. Entries
    // run from 0 to 100, not 0 to 1, which is the scale the matrices and the solver expect.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double normalized = i / 255.0;
            // The threshold falls between 10/255 = 0.0392 and 11/255 = 0.0431, so channel values 0
            // to 10 take the straight segment and 11 upwards the power curve.
            t[i] = normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                             : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
        }
        return t;
    }();
    return table;
}

// The CAM16 terms that depend on the surroundings and not on the colour, so one instance serves
// all conversions. It is filled by position at the end of make_default_conditions, so the order of
// the fields matters.
struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
    Vec3 rgbD;
};

ViewingConditions make_default_conditions() {
    const Vec3 xyz = kWhiteD65;
    // L* = 50 gives Y = 18.42, so the adapting luminance comes to about 11.73.
    const double adaptingLuminance = (200.0 / kPi) * y_from_lstar(50.0) / 100.0;
    const double backgroundLstar = 50.0;
    const double surround = 2.0;
    const double rW = xyz[0] * 0.401288 + xyz[1] * 0.650173 + xyz[2] * -0.051461;
    const double gW = xyz[0] * -0.250268 + xyz[1] * 1.204414 + xyz[2] * 0.045854;
    const double bW = xyz[0] * -0.002079 + xyz[1] * 0.048952 + xyz[2] * 0.953127;
    // With surround 2.0, f is 1.0 and the first branch gives c = 0.69. The second branch only
    // serves darker surrounds, where f is below 0.9.
    const double f = 0.8 + surround / 10.0;
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    // Degree of adaptation to the white point, about 0.845 here. The clamp on the next line keeps
    // it a valid blending weight between 0 and 1.
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = d > 1.0 ? 1.0 : d < 0.0 ? 0.0 : d;
    const double nc = f;
    // Each factor blends full white correction, 100 / response, with no correction, 1. As d is
    // below 1, the three adapted responses of white stay slightly unequal, so greys measure a
    // small chroma instead of exactly 0.
    const Vec3 rgbD = {d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d,
                       d * (100.0 / bW) + 1.0 - d};
    // k is about 0.017, so k4 is nearly 0 and fl is practically 0.1 * cbrt(58.6), about 0.388.
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    const double n = y_from_lstar(backgroundLstar) / kWhiteD65[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    const double ncb = nbb;
    const Vec3 rgbAFactors = {std::pow((fl * rgbD[0] * rW) / 100.0, 0.42),
                              std::pow((fl * rgbD[1] * gW) / 100.0, 0.42),
                              std::pow((fl * rgbD[2] * bW) / 100.0, 0.42)};
    const Vec3 rgbA = {(400.0 * rgbAFactors[0]) / (rgbAFactors[0] + 27.13),
                       (400.0 * rgbAFactors[1]) / (rgbAFactors[1] + 27.13),
                       (400.0 * rgbAFactors[2]) / (rgbAFactors[2] + 27.13)};
    // Achromatic response of white, with the same 2 : 1 : 0.05 weights as p2 in cam16_from_argb.
    // Dividing by it there is what puts white at J = 100, so both weightings must stay equal.
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    return ViewingConditions{n, aw, nbb, ncb, c, nc, fl, std::pow(fl, 0.25), z, rgbD};
}

// Builds the conditions on first use and shares them read-only afterwards.
const ViewingConditions& vc() {
    static const ViewingConditions conditions = make_default_conditions();
    return conditions;
}

// Hue is in degrees. CAM16 lightness is left out because Hct takes its tone from L*.
struct Cam16 {
    double hue, chroma;
};

// Forward model: linear RGB to XYZ, to cone-like responses, white correction, compression, then
// the opponent axes a and b from which hue and chroma follow. find_result_by_j runs these formulas
// backwards, so a change to one needs the matching change in the other. The alpha byte is not
// read.
Cam16 cam16_from_argb(Argb argb) {
    const ViewingConditions& v = vc();
    const auto& lin = linear_table();
    const double redL = lin[(argb >> 16) & 0xFF];
    const double greenL = lin[(argb >> 8) & 0xFF];
    const double blueL = lin[argb & 0xFF];
    const double x = 0.41233895 * redL + 0.35762064 * greenL + 0.18051042 * blueL;
    const double y = 0.2126 * redL + 0.7152 * greenL + 0.0722 * blueL;
    const double z = 0.01932141 * redL + 0.11916382 * greenL + 0.95034478 * blueL;
    const double rC = 0.401288 * x + 0.650173 * y - 0.051461 * z;
    const double gC = -0.250268 * x + 1.204414 * y + 0.045854 * z;
    const double bC = -0.002079 * x + 0.048952 * y + 0.953127 * z;
    const double rD = v.rgbD[0] * rC;
    const double gD = v.rgbD[1] * gC;
    const double bD = v.rgbD[2] * bC;
    // A fractional power of a negative number is NaN, so the magnitude is compressed here and the
    // sign put back below.
    const double rAF = std::pow((v.fl * std::abs(rD)) / 100.0, 0.42);
    const double gAF = std::pow((v.fl * std::abs(gD)) / 100.0, 0.42);
    const double bAF = std::pow((v.fl * std::abs(bD)) / 100.0, 0.42);
    const double rA = (signum(rD) * 400.0 * rAF) / (rAF + 27.13);
    const double gA = (signum(gD) * 400.0 * gAF) / (gAF + 27.13);
    const double bA = (signum(bD) * 400.0 * bAF) / (bAF + 27.13);
    // Equal responses cancel out in both a and b, so only differences between the channels add
    // colour.
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
    const double atanDegrees = (std::atan2(b, a) * 180.0) / kPi;
    const double hue = sanitize_degrees(atanDegrees);
    const double ac = p2 * v.nbb;
    const double j = 100.0 * std::pow(ac / v.aw, v.c * v.z);
    // The cosine repeats every 360 degrees, so the shift does not alter eHue beyond rounding. That
    // is why find_result_by_j can use the plain hue angle.
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    const double eHue = 0.25 * (std::cos((huePrime * kPi) / 180.0 + 2.0) + 3.8);
    const double p1 = (50000.0 / 13.0) * eHue * v.nc * v.ncb;
    // The 0.305 keeps the division defined for black, where a, b and u are all 0. Black then comes
    // out with hue 0 and chroma 0.
    const double t = (p1 * std::sqrt(a * a + b * b)) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, v.n), 0.73);
    const double c = alpha * std::sqrt(j / 100.0);
    return Cam16{hue, c};
}

// The solver: first Newton steps on J for the exact chroma; when that colour is outside sRGB,
// a bisection along the sRGB cube's edge of the wanted luminance Y for the hue's boundary.
constexpr Mat3 kScaledDiscountFromLinrgb = {
    {{0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
     {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
     {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076}}};
// Inverse of the matrix above. Both already contain the rgbD factors, fl and the division by 100,
// so they hold only for the values from make_default_conditions. Changing those conditions means
// recomputing both matrices.
constexpr Mat3 kLinrgbFromScaledDiscount = {
    {{1373.2198709594231, -1100.4251190754821, -7.278681089101213},
     {-271.815969077903, 559.6580465940733, -32.46047482791194},
     {1.9622899599665666, -57.173814538844006, 308.7233197812385}}};
// Same weights as the Y row of kSrgbToXyz. If they differed, the solver would aim at another
// luminance than lstar_from_argb measures.
constexpr Vec3 kYFromLinrgb = {0.2126, 0.7152, 0.0722};
// Entry i is the linear value, 0 to 100, halfway between the 8-bit values i and i + 1. Entry 0 is
// 0.5 / 255 / 12.92 * 100 = 0.01518. Crossing an entry changes the rounded channel, so
// bisect_to_limit need not search any finer. There are 255 entries for the gaps between 256
// values, in ascending order.
constexpr std::array<double, 255> kCriticalPlanes = {
    0.015176349177441876, 0.045529047532325624, 0.07588174588720938,
    0.10623444424209313, 0.13658714259697685, 0.16693984095186062,
    0.19729253930674434, 0.2276452376616281, 0.2579979360165119,
    0.28835063437139563, 0.3188300904430532, 0.350925934958123,
    0.3848314933096426, 0.42057480301049466, 0.458183274052838,
    0.4976837250274023, 0.5391024159806381, 0.5824650784040898,
    0.6277969426914107, 0.6751227633498623, 0.7244668422128921,
    0.775853049866786, 0.829304845476233, 0.8848452951698498,
    0.942497089126609, 1.0022825574869039, 1.0642236851973577,
    1.1283421258858297, 1.1946592148522128, 1.2631959812511864,
    1.3339731595349034, 1.407011200216447, 1.4823302800086415,
    1.5599503113873272, 1.6398909516233677, 1.7221716113234105,
    1.8068114625156377, 1.8938294463134073, 1.9832442801866852,
    2.075074464868551, 2.1693382909216234, 2.2660538449872063,
    2.36523901573795, 2.4669114995532007, 2.5710888059345764,
    2.6777882626779785, 2.7870270208169257, 2.898822059350997,
    3.0131901897720907, 3.1301480604002863, 3.2497121605402226,
    3.3718988244681087, 3.4967242352587946, 3.624204428461639,
    3.754355295633311, 3.887192587735158, 4.022731918402185,
    4.160988767090289, 4.301978482107941, 4.445716283538092,
    4.592217266055746, 4.741496401646282, 4.893568542229298,
    5.048448422192488, 5.20615066083972, 5.3666897647573375,
    5.5300801301023865, 5.696336044816294, 5.865471690767354,
    6.037501145825082, 6.212438385869475, 6.390297286737924,
    6.571091626112461, 6.7548350853498045, 6.941541251256611,
    7.131223617812143, 7.323895587840543, 7.5195704746346665,
    7.7182615035334345, 7.919981813454504, 8.124744458384042,
    8.332562408825165, 8.543448553206703, 8.757415699253682,
    8.974476575321063, 9.194643831691977, 9.417930041841839,
    9.644347703669503, 9.873909240696694, 10.106627003236781,
    10.342513269534024, 10.58158024687427, 10.8238400726681,
    11.069304815507364, 11.317986476196008, 11.569896988756009,
    11.825048221409341, 12.083451977536606, 12.345119996613247,
    12.610063955123938, 12.878295467455942, 13.149826086772048,
    13.42466730586372, 13.702830557985108, 13.984327217668513,
    14.269168601521828, 14.55736596900856, 14.848930523210871,
    15.143873411576273, 15.44220572664832, 15.743938506781891,
    16.04908273684337, 16.35764934889634, 16.66964922287304,
    16.985093187232053, 17.30399201960269, 17.62635644741625,
    17.95219714852476, 18.281524751807332, 18.614349837764564,
    18.95068293910138, 19.290534541298456, 19.633915083172692,
    19.98083495742689, 20.331304511189067, 20.685334046541502,
    21.042933821039977, 21.404114048223256, 21.76888489811322,
    22.137256497705877, 22.50923893145328, 22.884842241736916,
    23.264076429332462, 23.6469514538663, 24.033477234264016,
    24.42366364919083, 24.817520537484558, 25.21505769858089,
    25.61628489293138, 26.021211842414342, 26.429848230738664,
    26.842203703840827, 27.258287870275353, 27.678110301598522,
    28.10168053274597, 28.529008062403893, 28.96010235337422,
    29.39497283293396, 29.83362889318845, 30.276079891419332,
    30.722335150426627, 31.172403958865512, 31.62629557157785,
    32.08401920991837, 32.54558406207592, 33.010999283389665,
    33.4802739966603, 33.953417292456834, 34.430438229418264,
    34.911345834551085, 35.39614910352207, 35.88485700094671,
    36.37747846067349, 36.87402238606382, 37.37449765026789,
    37.87891309649659, 38.38727753828926, 38.89959975977785,
    39.41588851594697, 39.93615253289054, 40.460400508064545,
    40.98864111053629, 41.520882981230194, 42.05713473317016,
    42.597404951718396, 43.141702194811224, 43.6900349931913,
    44.24241185063697, 44.798841244188324, 45.35933162437017,
    45.92389141541209, 46.49252901546552, 47.065252796817916,
    47.64207110610409, 48.22299226451468, 48.808024568002054,
    49.3971762874833, 49.9904556690408, 50.587870934119984,
    51.189430279724725, 51.79514187861014, 52.40501387947288,
    53.0190544071392, 53.637271562750364, 54.259673423945976,
    54.88626804504493, 55.517063457223934, 56.15206766869424,
    56.79128866487574, 57.43473440856916, 58.08241284012621,
    58.734331877617365, 59.39049941699807, 60.05092333227251,
    60.715611475655585, 61.38457167773311, 62.057811747619894,
    62.7353394731159, 63.417162620860914, 64.10328893648692,
    64.79372614476921, 65.48848194977529, 66.18756403501224,
    66.89098006357258, 67.59873767827808, 68.31084450182222,
    69.02730813691093, 69.74813616640164, 70.47333615344107,
    71.20291564160104, 71.93688215501312, 72.67524319850172,
    73.41800625771542, 74.16517879925733, 74.9167682708136,
    75.67278210128072, 76.43322770089146, 77.1981124613393,
    77.96744375590167, 78.74122893956174, 79.51947534912904,
    80.30219030335869, 81.08938110306934, 81.88105503125999,
    82.67721935322541, 83.4778813166706, 84.28304815182372,
    85.09272707154808, 85.90692527145302, 86.72564993000343,
    87.54890820862819, 88.3767072518277, 89.2090541872801,
    90.04595612594655, 90.88742016217518, 91.73345337380438,
    92.58406282226491, 93.43925555268066, 94.29903859396902,
    95.16341895893969, 96.03240364439274, 96.9059996312159,
    97.78421388448044, 98.6670533535366, 99.55452497210776,
};

// fmod keeps the sign of its argument, so 8 pi is added first to make it positive. This works for
// angles above -8 pi, which covers differences of hue angles. For example, -pi/2 becomes 3 pi/2.
double sanitize_radians(double angle) { return std::fmod(angle + kPi * 8, kPi * 2); }

// Gives the sRGB channel on a 0 to 255 scale without rounding. bisect_to_limit needs the fraction
// to choose planes, while delinearized rounds it for output.
double true_delinearized(double component) {
    const double normalized = component / 100.0;
    const double d = normalized <= 0.0031308 ? normalized * 12.92
                                             : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return d * 255.0;
}

// Same compression as in cam16_from_argb, but without fl and rgbD, because
// kScaledDiscountFromLinrgb has applied them already.
double chromatic_adaptation(double component) {
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

// Hue angle in radians from atan2, so it may be negative. The a and b formulas must match
// cam16_from_argb, otherwise the solver would look for a different hue than the one measured
// afterwards.
double hue_of(const Vec3& linrgb) {
    const Vec3 sd = multiply(linrgb, kScaledDiscountFromLinrgb);
    const double rA = chromatic_adaptation(sd[0]);
    const double gA = chromatic_adaptation(sd[1]);
    const double bA = chromatic_adaptation(sd[2]);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

// True when, turning upwards from a, b is met before c. It works across the wrap: for a = 6.0, b =
// 0.1, c = 1.0 the distances are about 0.38 and 1.28, so the result is true. When a equals c it is
// always false.
bool in_cyclic_order(double a, double b, double c) {
    return sanitize_radians(b - a) < sanitize_radians(c - a);
}

// Point on the line through source and target whose given axis equals coordinate: from 20 to 60
// with coordinate 30, t is 0.25. Y is linear in RGB, so two ends of equal luminance give a point
// of that luminance. The ends must differ on the axis, or the division is by zero.
Vec3 set_coordinate(const Vec3& source, double coordinate, const Vec3& target, int axis) {
    const double t = (coordinate - source[axis]) / (target[axis] - source[axis]);
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

bool is_bounded(double x) { return 0.0 <= x && x <= 100.0; }

// Intersects the plane of luminance y with one of the cube's 12 edges. Two channels are fixed at 0
// or 100 and the third is solved from Y: red for n 0 to 3, green for 4 to 7, blue for 8 to 11.
// With y = 50, n = 4 gives green 50 / 0.7152 = 69.9, while n = 0 needs red 235 and misses the
// cube. A miss returns -1 in all channels, which no real vertex can have.
Vec3 nth_vertex(double y, int n) {
    const double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
    // Over four consecutive n, coordA runs 0, 0, 100, 100 and coordB 0, 100, 0, 100, so each
    // corner of the two fixed channels comes up once.
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    if (n < 4) {
        const double g = coordA, b = coordB;
        const double r = (y - g * kG - b * kB) / kR;
        return is_bounded(r) ? Vec3{r, g, b} : Vec3{-1.0, -1.0, -1.0};
    }
    if (n < 8) {
        const double b = coordA, r = coordB;
        const double g = (y - r * kR - b * kB) / kG;
        return is_bounded(g) ? Vec3{r, g, b} : Vec3{-1.0, -1.0, -1.0};
    }
    const double r = coordA, g = coordB;
    const double b = (y - r * kR - g * kG) / kB;
    return is_bounded(b) ? Vec3{r, g, b} : Vec3{-1.0, -1.0, -1.0};
}

// The vertices from nth_vertex outline the slice of the cube at luminance y. This narrows the hue
// circle to the two vertices that enclose targetHue, which are the ends of one side of that
// outline.
std::array<Vec3, 2> bisect_to_segment(double y, double targetHue) {
    Vec3 left = {-1.0, -1.0, -1.0};
    Vec3 right = left;
    double leftHue = 0.0, rightHue = 0.0;
    bool initialized = false, uncut = true;
    for (int n = 0; n < 12; n++) {
        const Vec3 mid = nth_vertex(y, n);
        if (mid[0] < 0) continue;
        const double midHue = hue_of(mid);
        if (!initialized) {
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        // After the first vertex left and right coincide, and in_cyclic_order is false for an
        // empty arc. uncut lets the second vertex through to make the first split. Later vertices
        // count only if they lie inside the current arc.
        if (uncut || in_cyclic_order(leftHue, midHue, rightHue)) {
            uncut = false;
            if (in_cyclic_order(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

// Walks along the side found by bisect_to_segment and halves it at the critical planes of each
// channel in turn, keeping the part that contains targetHue. In the end the two ends are at most
// one rounding step apart per channel, and their midpoint is the answer.
Vec3 bisect_to_limit(double y, double targetHue) {
    const auto segment = bisect_to_segment(y, targetHue);
    Vec3 left = segment[0];
    double leftHue = hue_of(left);
    Vec3 right = segment[1];
    for (int axis = 0; axis < 3; axis++) {
        // A channel that is constant along the side has nothing to search, and set_coordinate
        // would divide by zero on it.
        if (left[axis] == right[axis]) continue;
        int lPlane, rPlane;
        // Rounding outwards places the planes around both ends. A low end at 10.2 gives floor(9.7)
        // = 9, the boundary at 9.5, and a high end at 20.2 gives ceil(19.7) = 20, the boundary at
        // 20.5.
        if (left[axis] < right[axis]) {
            lPlane = static_cast<int>(std::floor(true_delinearized(left[axis]) - 0.5));
            rPlane = static_cast<int>(std::ceil(true_delinearized(right[axis]) - 0.5));
        } else {
            lPlane = static_cast<int>(std::ceil(true_delinearized(left[axis]) - 0.5));
            rPlane = static_cast<int>(std::floor(true_delinearized(right[axis]) - 0.5));
        }
        // The widest span is from -1 to 255, that is 256 steps, which eight halvings bring down to
        // 1.
        for (int i = 0; i < 8; i++) {
            if (std::abs(rPlane - lPlane) <= 1) break;
            // The planes are at least 2 apart here, so mPlane lies strictly between them. Even
            // with ends of -1 and 255 the table index stays within 0 to 254.
            const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
            const Vec3 mid = set_coordinate(left, kCriticalPlanes[mPlane], right, axis);
            const double midHue = hue_of(mid);
            // Only the hue of the left end is needed for this test, so no hue is kept for the
            // right one.
            if (in_cyclic_order(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    return {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
}

// Solves chromatic_adaptation for its input: af = 27.13 * x / (400 - x), then the 1/0.42 power.
// The compressed response stays below 400, and max stops larger magnitudes from putting a negative
// base into pow.
double inverse_chromatic_adaptation(double adapted) {
    const double adaptedAbs = std::abs(adapted);
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

Argb argb_from_linrgb(const Vec3& linrgb) {
    return argb_from_rgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

// 0 when the colour of that chroma lies outside sRGB.
Argb find_result_by_j(double hueRadians, double chroma, double y) {
    const ViewingConditions& v = vc();
    // First guess for J, for example 55 for Y = 25. The loop refines it until the luminance fits.
    double j = std::sqrt(y) * 11.0;
    const double tInnerCoeff = 1 / std::pow(1.64 - std::pow(0.29, v.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * v.nc * v.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; round++) {
        const double jNormalized = j / 100.0;
        // For J = 0 the quotient would divide by zero, so a colour without chroma or lightness
        // gets alpha 0 directly.
        const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
        // This line and the next two undo the chroma and J formulas of cam16_from_argb, giving t
        // and p2 for the current J.
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = v.aw * std::pow(jNormalized, 1.0 / v.c / v.z);
        const double p2 = ac / v.nbb;
        // Length of the (a, b) vector. The forward formula for t also contains u, but u equals p2
        // - (11 a + 108 b) / 23, so putting a = gamma * hCos and b = gamma * hSin into it leaves
        // one linear equation for gamma.
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        // Inverts the three equations for p2, a and b to get the compressed responses back.
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 scaled = {inverse_chromatic_adaptation(rA), inverse_chromatic_adaptation(gA),
                             inverse_chromatic_adaptation(bA)};
        const Vec3 linrgb = multiply(scaled, kLinrgbFromScaledDiscount);
        // A negative channel means the colour is outside sRGB. The 0 sends solve_to_argb to the
        // bisection, and it cannot be mistaken for a colour because argb_from_rgb always sets the
        // alpha byte.
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) return 0;
        const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] +
                           kYFromLinrgb[2] * linrgb[2];
        if (fnj <= 0) return 0;
        // Stops when Y is within 0.002, or accepts the fifth round as it is. The upper limit is
        // tested only now because earlier rounds may overshoot. The extra 0.01 tolerates small
        // numeric excess, which delinearized clamps to 255.
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return 0;
            return argb_from_linrgb(linrgb);
        }
        // Newton step that treats Y as proportional to J squared, so the slope is 2 * fnj / j.
        // With j = 55, fnj = 30 and y = 25 the next J is about 50.4.
        j = j - (fnj - y) * j / (2 * fnj);
    }
    return 0;
}

} // namespace

// Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
double js_round(double x) {
    const double f = std::floor(x);
    return x - f >= 0.5 ? f + 1 : f;
}

double lerp(double start, double stop, double amount) { return (1.0 - amount) * start + amount * stop; }

// fmod keeps the sign, so one addition is enough for negative angles: -30 gives 330 and 725 gives
// 5.
double sanitize_degrees(double degrees) {
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

// Rounds first and clamps afterwards, so linear values below 0 or above 100 end up as 0 or 255.
int delinearized(double component) {
    return std::clamp(static_cast<int>(js_round(true_delinearized(component))), 0, 255);
}

// The masks wrap instead of clamping, so 256 would become 0. Callers must pass channels already in
// 0 to 255, as delinearized returns them. The result is opaque.
Argb argb_from_rgb(int r, int g, int b) {
    return 0xFF000000u | (static_cast<Argb>(r & 255) << 16) | (static_cast<Argb>(g & 255) << 8) |
           static_cast<Argb>(b & 255);
}

// L* 0 to 100 maps to Y 0 to 100, for example 50 to 18.42. lstar_from_y below is the inverse.
double y_from_lstar(double lstar) { return 100.0 * lab_invf((lstar + 16.0) / 116.0); }
double lstar_from_y(double y) { return lab_f(y / 100.0) * 116.0 - 16.0; }

double lstar_from_argb(Argb argb) {
    const auto& lin = linear_table();
    const Vec3 rgb = {lin[(argb >> 16) & 0xFF], lin[(argb >> 8) & 0xFF], lin[argb & 0xFF]};
    const double y = multiply(rgb, kSrgbToXyz)[1];
    return 116.0 * lab_f(y / 100.0) - 16.0;
}

// Dividing by the white point first makes the three values practically equal for greys, so a and b
// come out near 0.
Lab lab_from_argb(Argb argb) {
    const auto& lin = linear_table();
    const Vec3 xyz = multiply({lin[(argb >> 16) & 0xFF], lin[(argb >> 8) & 0xFF], lin[argb & 0xFF]},
                              kSrgbToXyz);
    const double fx = lab_f(xyz[0] / kWhiteD65[0]);
    const double fy = lab_f(xyz[1] / kWhiteD65[1]);
    const double fz = lab_f(xyz[2] / kWhiteD65[2]);
    return {116.0 * fy - 16, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Lab values outside sRGB are clipped channel by channel, which can shift hue and lightness.
// solve_to_argb gives up chroma instead.
Argb argb_from_lab(const Lab& lab) {
    const double fy = (lab.l + 16.0) / 116.0;
    const double fx = lab.a / 500.0 + fy;
    const double fz = fy - lab.b / 200.0;
    const Vec3 xyz = {lab_invf(fx) * kWhiteD65[0], lab_invf(fy) * kWhiteD65[1],
                      lab_invf(fz) * kWhiteD65[2]};
    return argb_from_linrgb(multiply(xyz, kXyzToSrgb));
}

Argb argb_from_lstar(double lstar) {
    const int component = delinearized(y_from_lstar(lstar));
    return argb_from_rgb(component, component, component);
}

Argb solve_to_argb(double hueDegrees, double chroma, double lstar) {
    // Near-grey, black and white skip the solver, since hue has no visible meaning there. This
    // also keeps y strictly between 0 and 100 for the steps below.
    if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) return argb_from_lstar(lstar);
    hueDegrees = sanitize_degrees(hueDegrees);
    const double hueRadians = hueDegrees / 180 * kPi;
    const double y = y_from_lstar(lstar);
    const Argb exact = find_result_by_j(hueRadians, chroma, y);
    if (exact != 0) return exact;
    // Chroma is not passed on: the result is the colour on the sRGB boundary with this hue and
    // luminance, so a request that is too strong loses chroma but keeps hue and tone up to
    // rounding.
    return argb_from_linrgb(bisect_to_limit(y, hueRadians));
}

// Measures hue, chroma and tone from the colour and stores the given argb unchanged, alpha
// included.
Hct Hct::fromArgb(Argb argb) {
    const Cam16 cam = cam16_from_argb(argb);
    return Hct{cam.hue, cam.chroma, lstar_from_argb(argb), argb};
}

// Measures the solved colour again instead of storing the request. The fields therefore describe
// the actual 8-bit colour: chroma may be well below the value asked for, and hue and tone may
// differ slightly through rounding.
Hct Hct::from(double hue, double chroma, double tone) {
    return fromArgb(solve_to_argb(hue, chroma, tone));
}

} // namespace kestova::covers::material
