"""Writing a generator's files, or checking that the committed ones are what it makes."""
import sys


def write_or_check(files, check, generator):
    """files maps each path to its bytes. Writes them, or with check compares them with what
    is on disk and names every one that differs. Returns the exit status."""
    differ = []
    for path, data in files.items():
        if check:
            try:
                with open(path, "rb") as file:
                    same = file.read() == data
            except OSError:
                same = False
            if not same:
                differ.append(path)
        else:
            with open(path, "wb") as file:
                file.write(data)
    for path in differ:
        print(f"{path} differs from what {generator} makes", file=sys.stderr)
    return 1 if differ else 0
