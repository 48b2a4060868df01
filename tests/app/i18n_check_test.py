#!/usr/bin/env python3
"""The catalogue check finds what the code shows and reports what is untranslated."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "scripts", "i18n_check.py")
LANGS = ["hi", "mr", "bn", "te", "ta", "gu", "kn", "ml", "pa", "or", "as",
         "ne", "sa", "mai", "kok", "doi"]

SOURCE = r'''
// t("In a comment") is not shown
/* nor tr_noop("In a block") */
void f() {
  label->setText(t("Save"));
  bar(t("Select\u2026"), t("Two " "parts"));
  const char* kinds[] = {tr_noop("🛡️ Care"), tr_noop("Say \"hi\"")};
  t(computed);               // not a literal
  t("Prefix " + name);       // composed: only literal whole texts count
  other.t("Member call");
  auto x = QStringLiteral("t(\"Inside a string\")");
  t(u8"Prefixed");
}
'''
EXPECTED = {"Save", "Select…", "Two parts", "🛡️ Care", 'Say "hi"', "Prefixed"}


class CatalogueCheck(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.src = os.path.join(self.dir.name, "app")
        os.makedirs(self.src)
        with open(os.path.join(self.src, "screen.cpp"), "w", encoding="utf-8") as f:
            f.write(SOURCE)
        self.catalogue = os.path.join(self.dir.name, "i18n.json")

    def tearDown(self):
        self.dir.cleanup()

    def run_check(self, catalogue):
        with open(self.catalogue, "w", encoding="utf-8") as f:
            json.dump(catalogue, f, ensure_ascii=False)
        return subprocess.run([sys.executable, SCRIPT, "--catalogue", self.catalogue,
                               "--sources", self.src], capture_output=True, text=True)

    def full(self):
        return {lang: {text: f"[{lang}] {text}" for text in EXPECTED} for lang in LANGS}

    def test_complete_catalogue_passes(self):
        result = self.run_check(self.full())
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(f"{len(EXPECTED)} texts", result.stdout)

    def test_reports_each_missing_or_empty_translation(self):
        catalogue = self.full()
        del catalogue["doi"]["Select…"]
        catalogue["ta"]["Two parts"] = ""
        del catalogue["mai"]
        result = self.run_check(catalogue)
        self.assertEqual(result.returncode, 1)
        lines = set(result.stdout.splitlines())
        self.assertIn('doi: missing "Select…" (used in %s)' % os.path.join(self.src, "screen.cpp"), lines)
        self.assertTrue(any(l.startswith('ta: missing "Two parts"') for l in lines))
        self.assertEqual(sum(l.startswith("mai:") for l in lines), len(EXPECTED))
        self.assertFalse(any("comment" in l or "Member" in l or "Inside" in l for l in lines))

    def test_merge_fills_the_gaps_and_the_check_then_passes(self):
        catalogue = self.full()
        del catalogue["doi"]["Save"]
        with open(self.catalogue, "w", encoding="utf-8") as f:
            json.dump(catalogue, f, ensure_ascii=False)
        extra = os.path.join(self.dir.name, "extra.json")
        with open(extra, "w", encoding="utf-8") as f:
            json.dump({"doi": {"Save": "सेव करो", "Unused": ""}}, f, ensure_ascii=False)
        merged = subprocess.run([sys.executable, SCRIPT, "--catalogue", self.catalogue, "--merge", extra],
                                capture_output=True, text=True)
        self.assertEqual(merged.returncode, 0, merged.stderr)
        with open(self.catalogue, encoding="utf-8") as f:
            after = json.load(f)
        self.assertEqual(after["doi"]["Save"], "सेव करो")
        self.assertNotIn("Unused", after["doi"])  # empty texts are not translations
        self.assertEqual(after["hi"], catalogue["hi"])
        result = subprocess.run([sys.executable, SCRIPT, "--catalogue", self.catalogue, "--sources", self.src],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_every_translation_keeps_the_placeholders_of_its_key(self):
        catalogue = self.full()
        # Texts the code does not show are checked as well: the rule holds for every key.
        cases = [
            # (key, translation, accepted)
            ("in {n} days", "{n} दिन में", True),
            ("{shop} {phone} for {name}", "{name} के लिए {phone} {shop}", True),  # order may change
            ("Saved %1 of %2", "%2 में से %1 सहेजे", True),
            ("overdue by {n} days", "दिन से विलंबित", False),                    # lost
            ("Namaste {name}", "नमस्ते {नाम}", False),                          # translated placeholder
            ("Kept as %1", "%2 के रूप में रखा", False),                            # renumbered
            ("Call {phone}", "{phone} पर {phone} कॉल करें", False),               # doubled
            ("Plain text", "सादा {n}", False),                                    # added
        ]
        for key, value, _ in cases:
            catalogue["hi"][key] = value
        result = self.run_check(catalogue)
        self.assertEqual(result.returncode, 1, result.stdout)
        reported = {line.split('"')[1] for line in result.stdout.splitlines() if line.startswith("hi: ")}
        self.assertEqual(reported, {key for key, _, ok in cases if not ok})
        self.assertIn("placeholders none instead of {n}", result.stdout)

    def test_merge_refuses_a_file_that_loses_a_placeholder(self):
        catalogue = self.full()
        with open(self.catalogue, "w", encoding="utf-8") as f:
            json.dump(catalogue, f, ensure_ascii=False)
        extra = os.path.join(self.dir.name, "extra.json")
        with open(extra, "w", encoding="utf-8") as f:
            json.dump({"ta": {"in {n} days": "{n} நாட்களில்"}, "doi": {"Hello {name}": "नमस्ते"}}, f,
                      ensure_ascii=False)
        merged = subprocess.run([sys.executable, SCRIPT, "--catalogue", self.catalogue, "--merge", extra],
                                capture_output=True, text=True)
        self.assertEqual(merged.returncode, 1)
        self.assertIn("Hello {name}", merged.stderr)
        with open(self.catalogue, encoding="utf-8") as f:
            self.assertEqual(json.load(f), catalogue)  # all or nothing: the good entry waits too

    def test_damaged_catalogue_fails(self):
        with open(self.catalogue, "w") as f:
            f.write('{"hi": ["not", "an", "object"]}')
        result = subprocess.run([sys.executable, SCRIPT, "--catalogue", self.catalogue,
                                 "--sources", self.src], capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)


if __name__ == "__main__":
    unittest.main()
