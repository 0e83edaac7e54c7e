# The screen rule's table is the one its script writes from the Unicode data.
python3 tools/hidden_characters.py | cmp - src/HiddenCharacters.inc
